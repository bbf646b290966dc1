// Toasts on the xfce4 desktop's own notification server, which draws the body as markup.

#include "core/config_manager.h"
#include "running_stick.h"
#include "support/desktop.h"
#include "support/program/main_road.h"
#include "support/security/stick_security.h"
#include "support/support.h"

#include <QRegularExpression>

namespace {

/// The toast's place on the screen; empty while there is none.
QRect toastArea()
{
    const QString window
        = xdotool({"search", "--onlyvisible", "--classname", "xfce4-notifyd"}).section('\n', 0, 0);
    const QStringList geometry
        = xdotool({"getwindowgeometry", "--shell", window}).split(QRegularExpression("[=\n]"));
    return geometry.size() < 10
               ? QRect()
               : QRect(geometry[3].toInt(), geometry[5].toInt(), geometry[7].toInt(), geometry[9].toInt());
}

/// How many columns of the picture hold text.
int inkedColumns(const QImage& picture)
{
    int columns = 0;
    for (int x = 0; x < picture.width(); ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            if (picture.pixelColor(x, y).lightness() < 100) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

bool showsLogo(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (const QColor pixel = picture.pixelColor(x, y); pixel.blue() - pixel.red() > 80)
                return true;
        }
    }
    return false;
}

class Toasts : public testing::Test {
protected:
    /// The picture of the toast that the notification makes.
    QImage post(const QJsonObject& notification)
    {
        tarnix.await("the service",
                     [&] { return stick.control("binder-objects").contains("notificationService"); });
        const qsizetype shown = tarnix.log().count("Toast shown");
        stick.control("notify", notification);
        tarnix.waitForLog("Toast shown", shown + 1);
        QRect area;
        QImage picture;
        tarnix.await("the toast", [&] {
            // Two pictures alike: it has been drawn and stopped moving in.
            const QImage previous = std::exchange(picture, grabScreen().copy(area = toastArea()));
            return !area.isEmpty() && picture == previous;
        });
        return picture;
    }

    RunningStick stick;
    RunningTarnix tarnix;
};

TEST_F(Toasts, ShowTheLogoOpenTheDevicesWindowAndShowMarkupAsText)
{
    enterRunningDevice(tarnix);
    xdotool({"windowminimize", tarnix.waitFor("os_form").windowId()});
    tarnix.waitUntilGone("os_form");

    const QImage plain = post({{"id", "n1"}, {"source", "Chat"}, {"title", "Plain"}, {"text", "words"}});
    EXPECT_TRUE(showsLogo(plain)) << "the application's icon, which is not installed";
    // This server shows the toast's action as a button, and a click elsewhere only closes the toast.
    const QRect toast = toastArea();
    clickAt(toast.topLeft() + QPoint(toast.width() * 0.65, toast.height() * 0.74));
    tarnix.waitFor("os_form");
    EXPECT_TRUE(waitUntil([] { return toastArea().isEmpty(); }));

    const QImage marked
        = post({{"id", "n2"}, {"source", "Chat"}, {"title", "<b>Plain</b>"}, {"text", "<i>words</i>"}});
    // As text, each tag takes room of its own.
    EXPECT_GT(inkedColumns(marked), inkedColumns(plain) + 30);
    if (const QString folder = qEnvironmentVariable("TARNIX_SCREENSHOTS"); !folder.isEmpty()) {
        plain.save(folder + "/toast-plain.png");
        marked.save(folder + "/toast-markup.png");
    }
}

} // namespace
