// `scripts/run` takes this walk when there is no display, and keeps the screenshots.

#include "support/desktop.h"
#include "support/program/main_road.h"
#include "support/support.h"

#include <QDir>

namespace {

/// Saves numbered pictures of windows in $TARNIX_SCREENSHOTS, if that is set.
class Album {
public:
    explicit Album(const RunningTarnix& tarnix)
        : m_tarnix(tarnix)
    {
    }

    void add(const QString& name, const QString& window)
    {
        const QString folder = qEnvironmentVariable("TARNIX_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QImage picture;
        // Two looks alike mean that the window has been drawn; a moving picture never gets there.
        std::ignore
            = waitUntil([&] { return std::exchange(picture, m_tarnix.picture(window)) == picture; }, 1s);
        const QString file = QStringLiteral("%1/%2-%3.png").arg(folder).arg(++m_count).arg(name);
        EXPECT_TRUE(QDir().mkpath(folder) && picture.save(file)) << qPrintable(file);
    }

private:
    const RunningTarnix& m_tarnix;
    int m_count = 0;
};

TEST(MainRoad, FromANewStickToDrivingItsScreen)
{
    const SimulatedStick stick({{"mode", "unplugged"}, {"password", "2580"}});
    const RunningTarnix tarnix;
    Album album(tarnix);
    tarnix.waitFor("#labelWelcome");
    album.add("welcome", "form");

    stick.plug();
    tarnix.waitFor("#devStateLabel=New Device");
    album.add("new-device", "form");
    enterProductKey(tarnix, stick);
    album.add("product-key", "InitSeedWidget");
    finishAdding(tarnix, "My stick");

    tarnix.waitFor("#pinWidget");
    album.add("unlock", "os_form");
    unlockWithPin(tarnix, "2580");
    waitForPicture(tarnix);

    tarnix.clickAt(kDeviceScreen, {0.25, 0.5});
    tarnix.await("the touch", [&] { return stick.events("touch").size() >= 2; });
    EXPECT_NEAR(stick.events("touch").first()["x"].toDouble(), 0.25, 0.03);
    EXPECT_NEAR(stick.events("touch").first()["y"].toDouble(), 0.5, 0.03);

    constexpr int kDeviceKeyA = 29;
    tarnix.pressKeys(kDeviceScreen, {"a"});
    tarnix.await("the key", [&] { return stick.events("key").size() == 2; });
    EXPECT_EQ(stick.events("key").first()["key"], kDeviceKeyA);
    album.add("device-window", "os_form");

    EXPECT_EQ(tarnix.texts("#devNameLabel"), QStringList{"My stick"});
    EXPECT_TRUE(tarnix.waitFor("#shutdownButton").isEnabled());
    album.add("main-window", "form");
    EXPECT_EQ(stick.events("error"), QList<QJsonObject>());
}

} // namespace
