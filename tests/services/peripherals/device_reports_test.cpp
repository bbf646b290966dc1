#include "services/peripherals/notification_sync.h"
#include "services/peripherals/persist_log.h"
#include "support/binder/binder_session.h"
#include "support/session/running_session.h"
#include "support/support.h"

#include "core/shown_text.h"

namespace {

QList<QByteArray> readLogs(const IPersistLogService& service)
{
    QList<QByteArray> files;
    const auto captured = service.capture();
    while (const auto file = captured->nextFile()) {
        QByteArray& content = files.emplace_back();
        for (QByteArray chunk; !(chunk = file->read(65536)).isEmpty();)
            content += chunk;
    }
    return files;
}

TEST(DeviceLogs, ArriveByteForByteAlsoFromADeviceWithoutACameraService)
{
    const RunningSession session({{"missingServices", QJsonArray{"cameraService"}}});
    ASSERT_TRUE(waitUntil([&] { return !session.device->persistLogService().isNull(); }));
    const auto service = session.device->persistLogService();
    EXPECT_TRUE(readLogs(*service).isEmpty());

    const QList<QByteArray> logs{noise(200'001), QByteArray(), noise(65536, 2)};
    for (int index = 0; index < logs.size(); ++index)
        writeFile(session.stick.stateFolder() + "/logs/" + QString::number(index), logs[index]);
    for (const bool endWithNull : {false, true}) {
        session.stick.set("logsEndWithNull", endWithNull);
        EXPECT_TRUE(readLogs(*service) == logs) << endWithNull;
    }
}

TEST(DeviceLogs, ACutLinkIsNotTakenForTheEndOfAFile)
{
    const BinderSession session;
    writeFile(session.stick.stateFolder() + "/logs/system", "line");
    const auto service = session.services->getService<IPersistLogService>("persistLog");
    const auto captured = service->capture();
    const auto file = captured->nextFile();

    session.binder->close();
    EXPECT_THROW(file->read(1), std::runtime_error);
    EXPECT_FALSE(captured->nextFile());
    EXPECT_THROW(service->capture(), std::runtime_error);
}

TEST(DeviceNotifications, OnlyTheFirstBatchCountsUntilTheDeviceSwitchesOff)
{
    constexpr int kEnableOsNotification = 1;
    ConfigManager config("stick");
    const BinderSession session;
    const auto ctrl = makeBinderObject<INotificationCtrl>(session.binder, &config);
    session.services->getService<INotificationService>("notificationService")->setCtrlCallback(ctrl.data());
    QStringList shown;
    QObject::connect(ctrl.data(), &INotificationCtrl::sendNotification, &config,
                     [&](const Tarnix::Notification& notification) { shown << notification.id; });

    const auto postBatch = [&](const QString& name) {
        session.stick.control("notify", {{"batch", QJsonArray{QJsonObject{{"id", name + '1'}},
                                                              QJsonObject{{"id", name + '2'}}}}});
    };
    const auto setSwitch = [&](bool on) {
        session.handedTo("notificationService").call(kEnableOsNotification, on);
        EXPECT_EQ(config.getNotificationState(), on);
    };
    config.setNotificationState(false);
    postBatch("a");
    setSwitch(false);
    postBatch("b");
    setSwitch(true);
    postBatch("c");
    setSwitch(false);
    postBatch("d");
    session.stick.control("notify", {{"id", "single"}});

    ASSERT_TRUE(waitUntil([&] { return shown.contains("single"); }));
    EXPECT_EQ(shown.join(' '), "a1 a2 d1 d2 single");
}

TEST(DeviceNotifications, ShowOnlyOneShortLineOfEachOfTheirTexts)
{
    ConfigManager config("stick");
    const BinderSession session;
    const auto ctrl = makeBinderObject<INotificationCtrl>(session.binder, &config);
    session.services->getService<INotificationService>("notificationService")->setCtrlCallback(ctrl.data());
    QList<Tarnix::Notification> shown;
    QObject::connect(ctrl.data(), &INotificationCtrl::sendNotification, &config,
                     [&](const Tarnix::Notification& notification) { shown << notification; });

    const QString huge(300'000, 'x');
    const QString cut = QString(kMaxShownLineLength, 'x') + "…";
    const std::pair<QString, QString> cases[] = {
        {"Mail", "Mail"},
        {"a\n[2026-01-01 00:00:00.000] [INFO] forged", "a [2026-01-01 00:00:00.000] [INFO] forged"},
        {QString::fromUtf16(u"\u202Etxt.exe\u0000"), "txt.exe"},
        {huge, cut},
    };
    for (const auto& [text, expected] : cases) {
        session.stick.control("notify", {{"id", text}, {"source", text}, {"title", text}, {"text", text}});
        ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
        const Tarnix::Notification notification = shown.takeFirst();
        for (const QString& part :
             {notification.sourceName, notification.content.title, notification.content.text})
            EXPECT_EQ(part, expected);
        EXPECT_EQ(notification.id, text) << "the id names the notification when it is removed";
    }
}

} // namespace
