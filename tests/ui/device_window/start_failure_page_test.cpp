#include "ui/device_window/window_fixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {

TEST_F(WindowFixture, SaysInBothLanguagesThatTheScreenDidNotStartAndStartsItAgain)
{
    window->showWindow();
    showPicture();
    window->showStartFailure();
    const auto* pages = child<QStackedWidget>("stackedWidget");
    ASSERT_EQ(pages->currentWidget()->objectName(), "startFailurePage");
    for (const QString language : {"zh_CN", "en_US"}) {
        setInterfaceLanguage(language);
        EXPECT_TRUE(waitUntil([&] { return clippedTexts(*window).isEmpty(); })) << qPrintable(language);
    }
    EXPECT_EQ(child<QLabel>("startFailureText")->text(),
              "The device did not answer,\nso its screen could not start.");

    const QSignalSpy retries(window.get(), &os_form::retryStartRequested);
    press("retryButton");
    EXPECT_EQ(retries.size(), 1);
    EXPECT_EQ(pages->currentWidget()->objectName(), "videoRenderPlayerWidget");
    setInterfaceLanguage("zh_CN");
}

} // namespace
