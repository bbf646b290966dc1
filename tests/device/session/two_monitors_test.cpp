// A stick's window on a desktop of two monitors side by side, "left" and "right".

#include "core/app_signals.h"
#include "platform/desktop/device_pixels.h"
#include "support/desktop.h"
#include "support/printers.h"
#include "support/session/running_session.h"
#include "support/support.h"
#include "ui/device_window/os_form.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

QScreen* monitor(const QString& name)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const auto found = std::ranges::find(screens, name, &QScreen::name);
    if (found == screens.end())
        throw std::runtime_error("no monitor " + name.toStdString());
    return *found;
}

// It opens where the user works with the application: on the main window's monitor while that is shown,
// else on the pointer's, whole, at its corner.
TEST(SessionOnTwoMonitors, TheWindowOpensOnTheMainWindowsMonitorElseThePointers)
{
    const struct {
        const char* mainWindow; // null while it is hidden
        const char* pointer;
        const char* opensOn;
    } cases[] = {{"right", "left", "right"}, {"left", "right", "left"}, {nullptr, "right", "right"}};
    for (const auto& [mainWindow, pointer, opensOn] : cases) {
        SCOPED_TRACE(opensOn);
        const QRect mainArea
            = mainWindow ? monitor(mainWindow)->availableGeometry().adjusted(100, 100, -400, -300) : QRect();
        AppSignals::instance().setMainWindowArea([mainArea] { return mainArea; });
        const QPoint pointAt = platform::toDevicePixels(monitor(pointer)->geometry().center());
        xdotool({"mousemove", QString::number(pointAt.x()), QString::number(pointAt.y())});

        const RunningSession session;
        const os_form* window = session.window();
        ASSERT_TRUE(waitUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); }));
        const QRect area = monitor(opensOn)->availableGeometry();
        EXPECT_TRUE(area.contains(window->frameGeometry()))
            << testing::PrintToString(window->frameGeometry());
        EXPECT_EQ(window->frameGeometry().topLeft(), area.topLeft());
    }
}

} // namespace
