// The same walk on a tray that embeds the icon's window (XEmbed), where Qt knows where the icon is, and on
// one that draws the icon itself from what it reads over D-Bus (StatusNotifierItem), where it doesn't.

#include "core/config_manager.h"
#include "platform/process.h"
#include "running_stick.h"
#include "support/desktop.h"
#include "support/program/main_road.h"
#include "support/run.h"
#include "support/security/stick_security.h"
#include "support/support.h"

#include <QDBusInterface>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

namespace {

constexpr int kResetServer = 10;

/// Whether a pixel shows the logo's blue.
bool isLogoBlue(QColor pixel)
{
    return pixel.blue() - pixel.red() > 80;
}

/// Keeps a picture of the whole screen in $TARNIX_SCREENSHOTS, if that is set.
void keepScreenshot(const QString& name)
{
    const QString folder = qEnvironmentVariable("TARNIX_SCREENSHOTS");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(QDir().mkpath(folder) && grabScreen().save(folder + "/" + name + ".png"));
    }
}

/// The application's icon in the tray, found and worked as a user would.
class TrayIconOnScreen {
public:
    explicit TrayIconOnScreen(const RunningTarnix& tarnix)
        : m_tarnix(tarnix)
    {
    }

    static bool isStatusNotifier() { return !watcher().property("IsStatusNotifierHostRegistered").isNull(); }

    /// "service/path" of each icon that the StatusNotifier host shows.
    static QStringList registeredItems()
    {
        return watcher().property("RegisteredStatusNotifierItems").toStringList();
    }

    /// Its place on the screen; empty until the icon is drawn there.
    QRect area() const
    {
        if (!isStatusNotifier()) {
            const QList<SeenWidget> icon = m_tarnix.findAll("QSystemTrayIconSys");
            return icon.isEmpty() ? QRect() : icon[0].area();
        }
        // The panel draws it, so only the screen tells where.
        const QRect panel = panelArea();
        const QImage picture = grabScreen().copy(panel);
        QRect found;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (isLogoBlue(picture.pixelColor(x, y)))
                    found |= QRect(panel.topLeft() + QPoint(x, y), QSize(1, 1));
            }
        }
        return found;
    }

    QRect waitForArea() const
    {
        QRect found;
        m_tarnix.await("the tray icon", [&] { return !(found = area()).isEmpty(); });
        return found;
    }

    void click(Qt::MouseButton button) const
    {
        // Not by way of waiting for the pointer to rest on it, as that may open the list over it. The icon
        // takes a click only once the pointer has come in, and a pointer that is there already causes no
        // event.
        const QPoint centre = waitForArea().center();
        const QString x = QString::number(centre.x()), y = QString::number(centre.y());
        const char* number = button == Qt::LeftButton ? "1" : button == Qt::MiddleButton ? "2" : "3";
        xdotool({"mousemove", x, QString::number(centre.y() + 1), "mousemove", x, y, "sleep", "0.2", "click",
                 number});
    }

    /// The entries that the menu shows, in their order.
    QStringList menuEntries() const
    {
        if (!isStatusNotifier()) {
            QStringList entries;
            for (const SeenWidget& entry : m_tarnix.findAll("QMenu QAction"))
                if (!entry.area().isEmpty())
                    entries << entry.text();
            return entries;
        }
        return exportedMenu();
    }

    /// Opens the menu, and chooses an entry.
    void choose(const QString& entry) const
    {
        if (!isStatusNotifier()) {
            if (!m_tarnix.shows("QMenu"))
                click(Qt::RightButton);
            m_tarnix.click("QMenu QAction=" + entry);
            return;
        }
        // The panel's own menu, which only the keyboard reaches from here.
        const qsizetype index = exportedMenu().indexOf(entry);
        ASSERT_GE(index, 0) << qPrintable(entry);
        if (!panelMenuIsOpen())
            click(Qt::RightButton);
        ASSERT_TRUE(waitUntil(panelMenuIsOpen));
        QStringList keys{"key", "--delay", "100"};
        for (qsizetype i = 0; i <= index; ++i)
            keys << "Down";
        xdotool(keys << "Return");
    }

private:
    static QDBusInterface watcher()
    {
        return QDBusInterface("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                              "org.kde.StatusNotifierWatcher");
    }

    /// The panel's own windows, or those of its plug-ins, which run in a process of their own.
    static QList<QRect> panelWindows(const QString& className = "xfce4-panel")
    {
        QList<QRect> windows;
        for (const QString& window :
             xdotool({"search", "--onlyvisible", "--classname", className}).split('\n')) {
            const QStringList geometry
                = xdotool({"getwindowgeometry", "--shell", window}).split(QRegularExpression("[=\n]"));
            if (geometry.size() < 10)
                continue;
            windows << QRect(geometry[3].toInt(), geometry[5].toInt(), geometry[7].toInt(),
                             geometry[9].toInt());
        }
        return windows;
    }

    /// The panel along the bottom of the screen.
    static QRect panelArea()
    {
        const QList<QRect> windows = panelWindows();
        return windows.isEmpty() ? QRect() : *std::ranges::max_element(windows, {}, &QRect::width);
    }

    /// The tray's menu is a window of the plug-in's.
    static bool panelMenuIsOpen()
    {
        return std::ranges::any_of(panelWindows("wrapper"), [](const QRect& window) {
            return window.height() > 40 && window.width() < 1000;
        });
    }

    /// The labels of the visible entries of the menu that Tarnix exports to the StatusNotifier host.
    static QStringList exportedMenu()
    {
        const QStringList items = registeredItems();
        if (items.isEmpty())
            return {};
        const QString service = items[0].section('/', 0, 0);
        const QString path = '/' + items[0].section('/', 1);
        const QString menuPath = QDBusInterface(service, path, "org.kde.StatusNotifierItem")
                                     .property("Menu")
                                     .value<QDBusObjectPath>()
                                     .path();
        const RunResult layout
            = run("gdbus", {"call", "--session", "--dest", service, "--object-path", menuPath, "--method",
                            "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "@as []"});
        QStringList labels;
        static const QRegularExpression entry(R"(\(\d+, \{([^}]*)\})");
        for (const auto& match : entry.globalMatch(QString::fromUtf8(layout.output))) {
            const QString properties = match.captured(1);
            const QString label = QRegularExpression("'label': <'([^']*)'>").match(properties).captured(1);
            if (!label.isEmpty() && !properties.contains("'visible': <false>"))
                labels << QString(label).remove('&').remove('_');
        }
        return labels;
    }

    const RunningTarnix& m_tarnix;
};

void notify(const RunningTarnix& tarnix, const SimulatedStick& stick, const QJsonObject& notification)
{
    tarnix.await("the service",
                 [&] { return stick.control("binder-objects").contains("notificationService"); });
    const qsizetype shown = tarnix.log().count("Toast shown");
    stick.control("notify", notification);
    tarnix.waitForLog("Toast shown", shown + 1);
}

/// Whether a row of the list shows its count, which is drawn in red.
bool showsCount(const QImage& row)
{
    for (int y = 0; y < row.height(); ++y) {
        for (int x = 0; x < row.width(); ++x) {
            const QColor pixel = row.pixelColor(x, y);
            if (pixel.red() > 200 && pixel.green() < 120 && pixel.blue() < 120)
                return true;
        }
    }
    return false;
}

void minimise(const RunningTarnix& tarnix, const QString& window)
{
    xdotool({"windowminimize", tarnix.waitFor(window).windowId()});
    tarnix.waitUntilGone(window);
}

// In the tray the window gives back its native window and the fonts, and it comes back drawn as it was.
TEST(Tray, TheWindowComesBackDrawnAsItWent)
{
    RunningTarnix tarnix;
    const TrayIconOnScreen icon(tarnix);
    ASSERT_GT(icon.waitForArea().width(), 8);
    const QStringList checkList = tarnix.texts("form #labelTip");
    const QImage shown = tarnix.picture("form #labelTip");
    ASSERT_EQ(checkList.size(), 1);

    tarnix.click("form #closeButton");
    tarnix.click("DismissDialog #confirmButton");
    tarnix.waitUntilGone("form");
    tarnix.waitForLog("The window in the tray gave back its drawing memory");
    icon.choose("Tarnix");
    tarnix.await("the check list as before", [&] { return tarnix.picture("form #labelTip") == shown; });
    EXPECT_EQ(tarnix.texts("form #labelTip"), checkList);
    keepScreenshot("window-back-from-tray");
}

TEST(Tray, ShowsTheIconItsMenuAndTheUnreadMessagesAndItsExitWaitsForTheDevices)
{
    const RunningStick stick;
    RunningTarnix tarnix;
    const TrayIconOnScreen icon(tarnix);
    if (icon.isStatusNotifier()) {
        EXPECT_TRUE(waitUntil([] { return TrayIconOnScreen::registeredItems().size() == 1; }));
    }
    EXPECT_GT(icon.waitForArea().width(), 8) << "the logo is in the tray";
    keepScreenshot("tray");

    tarnix.click("form #closeButton");
    tarnix.click("DismissDialog #confirmButton");
    tarnix.waitUntilGone("form");
    icon.click(Qt::RightButton);
    EXPECT_TRUE(waitUntil([&] {
        return icon.menuEntries() == QStringList{"Tarnix", "Exit"};
    })) << qPrintable(icon.menuEntries().join(", "));
    keepScreenshot("tray-menu");
    icon.choose("Tarnix");
    tarnix.waitFor("form");

    enterRunningDevice(tarnix);
    minimise(tarnix, "os_form");
    notify(tarnix, stick, {{"id", "n1"}, {"source", "Chat"}, {"title", "Hello"}});
    notify(tarnix, stick, {{"id", "n2"}, {"source", "Chat"}, {"title", "Again"}});
    if (icon.isStatusNotifier()) {
        icon.choose("Unread messages");
        // The panel is at the bottom with its tray at the left end, so the list waits in that corner.
        const QRect list = tarnix.waitFor("TrayMessageManager").area();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_LT(icon.area().center().x(), available.center().x());
        EXPECT_EQ(list.bottomLeft(), available.bottomLeft());
    } else {
        // The list opens over the icon's upper edge, so the pointer only has to come to rest there.
        const QPoint icon = tarnix.waitFor("QSystemTrayIconSys").area().center();
        xdotool({"mousemove", QString::number(icon.x()), QString::number(icon.y())});
    }
    tarnix.await("the count", [&] { return showsCount(tarnix.picture("MessageWidget")); });
    keepScreenshot("tray-messages");
    tarnix.click("MessageWidget");
    tarnix.waitFor("os_form");
    tarnix.waitUntilGone("TrayMessageManager");

    minimise(tarnix, "os_form");
    notify(tarnix, stick, {{"id", "n3"}, {"source", "Chat"}, {"title", "Once more"}});
    icon.click(Qt::MiddleButton);
    const QRect list = tarnix.waitFor("TrayMessageManager").area();
    EXPECT_TRUE(list.adjusted(-40, -40, 40, 40).intersects(icon.area())) << "beside the icon";
    tarnix.click("MessageWidget");
    tarnix.waitFor("os_form");

    ASSERT_EQ(platform::findProcesses("tarnix_service").size(), 1);
    const qsizetype resets = stick.requests(kResetServer).size();
    icon.choose("Exit");
    ASSERT_TRUE(tarnix.waitForCleanExit());
    EXPECT_TRUE(waitUntil([&] { return stick.requests(kResetServer).size() > resets; }));
    EXPECT_TRUE(tarnix.log().contains("dev mng completed async tarnix dev shutdown"));
    EXPECT_TRUE(waitUntil([] { return platform::findProcesses("tarnix_service").isEmpty(); }));
}

} // namespace
