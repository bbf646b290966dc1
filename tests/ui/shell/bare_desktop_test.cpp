/*
 * Checks what becomes of toasts that the desktop fails to show or refuses to update, and how a
 * program's path is written into a login entry. The toast tests post through the fixture's device,
 * wait for the log to tell the outcome, and then look at the toasts and rows left.
 */
#include "platform/desktop/autostart.h"
#include "ui/shell/tray_fixture.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDir>

namespace {

using BareDesktop = TrayFixture;

class ServerThatRefusesUpdates : public QObject, QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList shown;

public slots:
    uint Notify(const QString&, uint replacedId, const QString&, const QString&, const QString& body,
                const QStringList&, const QVariantMap&, int)
    {
        // A new toast comes with id 0 and gets the count so far as its id, so ids start at 1. Any
        // other id asks for an update and gets an error in place of the returned value.
        if (replacedId != 0)
            sendErrorReply(QDBusError::Failed);
        else
            shown << body;
        return uint(shown.size());
    }
};

TEST_F(BareDesktop, AToastThatFailedToShowIsForgotten)
{
    for (const int attempt : {1, 2}) {
        toasts->addNotification(device.postOnce("a"));
        ASSERT_TRUE(waitUntil([&] { return log.count("Toast failed to display") == attempt; }));
        EXPECT_EQ(toasts->notificationPage("a"), nullptr);
        EXPECT_FALSE(list.messageState());
    }
    EXPECT_FALSE(log.contains("Toast shown"));
}

TEST_F(BareDesktop, AFailedUpdateIsShownAsANewToast)
{
    ServerThatRefusesUpdates server;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "server");
    ASSERT_TRUE(
        bus.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));

    // The first toast gets id 1. The second asks to replace it, is refused and is sent again as
    // new, so two toasts are shown but only one row is listed.
    toasts->addNotification(device.post("a", "first"));
    toasts->addNotification(device.post("a", "second"));
    ASSERT_TRUE(waitUntil([&] { return log.count("Toast shown") == 2; }));
    EXPECT_EQ(server.shown, QStringList({"Chat - Alice\nfirst", "Chat - Alice\nsecond"}));
    EXPECT_EQ(rows(), QStringList{"Pocket:1"});
    QDBusConnection::disconnectFromBus("server");
}

TEST(LoginEntry, NoPathCanAddToTheCommand)
{
    // Two layers of escaping meet here. Inside the quotes a quote, backtick, dollar or backslash
    // gets a backslash, and the file format then doubles each backslash, so one becomes four. A
    // percent sign is doubled, and a line break becomes \n in letters, so no second Exec line can
    // start.
    const std::pair<QString, QByteArray> cases[] = {
        {"/opt/My Apps/Tarnix", R"("/opt/My Apps/Tarnix")"},
        {R"(/a"b`c$d\e)", R"("/a\\"b\\`c\\$d\\\\e")"},
        {"/100%u\nExec=evil", R"("/100%%u\nExec=evil")"},
    };
    for (const auto& [program, quoted] : cases) {
        ASSERT_TRUE(platform::addLoginEntry("Test", program, {"-auto_run"}));
        const QByteArrayList lines
            = readFile(QDir::homePath() + "/.config/autostart/Test.desktop").split('\n');
        EXPECT_TRUE(lines.contains("Exec=" + quoted + " -auto_run")) << lines.join('\n').constData();
    }
}

} // namespace

#include "bare_desktop_test.moc"
