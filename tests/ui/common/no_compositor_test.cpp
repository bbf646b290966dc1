/*
 * Shows two rounded dialogs over a bright green window on a screen that cannot blend translucent
 * windows, and reads the screen's pixels to see that neither corner nor left edge is black.
 */
#include "platform/desktop/window_system.h"
#include "support/desktop.h"
#include "support/widgets/widget_checks.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/nm_dialog.h"

namespace {

void expectNoBlackEdge(QWidget& dialog)
{
    ASSERT_TRUE(showAndActivate(dialog));
    const auto shown = [&](QPoint point) { return grabScreen().pixelColor(screenPosition(&dialog, point)); };
    ASSERT_TRUE(waitUntil([&] { return shown({20, 130}).lightness() > 240; })) << "the card is drawn";
    EXPECT_TRUE(waitUntil([&] { return shown({1, 1}) == Qt::green; })) << "the corner is cut off";
    // value() is the brightest channel, so both the green backdrop (255) and a light card pass
    // while black fails. The lightness of pure green is only about 127, which is why the wait
    // above cannot mistake it for the card.
    for (int x = 0; x < 8; ++x)
        EXPECT_GT(shown({x, 130}).value(), 150) << x;
}

TEST(WithoutACompositor, RoundedCornersAndShadowsDoNotShowBlack)
{
    ASSERT_FALSE(platform::canShowTranslucentWindows());
    useApplicationStyle();
    QWidget desktop(nullptr, Qt::FramelessWindowHint);
    desktop.setStyleSheet("background: #00FF00;");
    desktop.setGeometry(0, 0, 4000, 4000);
    ASSERT_TRUE(showAndActivate(desktop));

    NmDialog withShadow(nullptr, NmDialog::Information, NmDialog::ConfirmOnly);
    expectNoBlackEdge(withShadow);
    withShadow.hide();
    ConfirmDialog withCard(ConfirmDialog::Deleted);
    expectNoBlackEdge(withCard);
}

} // namespace
