/*
 * Plays the clipboard, notification, log and camera services that the host calls through the
 * binder endpoint. Each class registers a table of numbered functions with the endpoint, and some
 * keep the control object that the host passes in function 1. Control commands work from the other
 * side: they read or set the clipboard and post notifications through the kept object. Camera
 * packets come over a channel of their own and end in files and records.
 */
#include "../binder/endpoint.h"
#include "stick.h"
#include "wire.h"

#include <QFile>

namespace binder {
namespace {

/// A switch that is only recorded, as every call on a service is.
const Function kRecordedSwitch{{type::kBoolean}, [](const QCborArray&) { return unit(); }};

class Clipboard {
public:
    explicit Clipboard(Stick& stick)
    {
        // Holds a pointer to this object, as the other handlers here do, so the object must not
        // move or go away while they can be called.
        const auto setText = [this](const QCborArray& values) {
            m_text = values[0].toString();
            return unit();
        };
        Endpoint& endpoint = stick.protocol<Endpoint>();
        endpoint.addService(
            "clipboardService",
            {
                {1, endpoint.keepHostObject("clipboardService", "com.varnel.vorda.clipboard.IClipboardCtrl")},
                {2, {{type::kString}, setText}},
                {3, kRecordedSwitch},
                {4, {{}, [this](const QCborArray&) { return typed(m_text); }}},
            });
        stick.onControl("clipboard", [this](const QJsonObject& arguments) {
            // Without "text" the old text is the default, so the same command both sets and reads:
            // {"text": "a"} stores "a", and {} then returns it unchanged.
            m_text = arguments["text"].toString(m_text);
            return QJsonObject{{"text", m_text}};
        });
    }

private:
    // Shared by the host's calls and the control command; the last one to write wins.
    QString m_text;
};

class Notifications {
public:
    explicit Notifications(Stick& stick)
        : m_endpoint(stick.protocol<Endpoint>())
    {
        constexpr auto kCtrl = "com.varnel.vorda.notification.INotificationCtrl";
        m_endpoint.addService(kService,
                              {{1, m_endpoint.keepHostObject(kService, kCtrl)}, {2, kRecordedSwitch}});
        stick.onControlAsync("notify", std::bind_front(&Notifications::post, this));
    }

private:
    static constexpr auto kService = "notificationService";

    // Builds the map with the numbered keys that the host expects; title and text sit one level
    // deeper, under key 9.
    static QCborMap record(const QJsonObject& fields)
    {
        // Goes through QVariant so that numbers work as well: an "id" of 7 becomes "7", where a
        // plain toString() would give an empty string. A missing field gives an empty string too.
        const auto text = [&](const char* name) { return fields[name].toVariant().toString(); };
        return {{1, "1.0"},
                {2, text("id")},
                {3, text("group")},
                {4, text("source")},
                {5, QDateTime::currentMSecsSinceEpoch()},
                {6, fields["alertOnce"].toBool()},
                {7, fields["ongoing"].toBool()},
                {8, text("category")},
                {9, QCborMap{{1, text("title")}, {2, text("text")}}}};
    }

    // One notification goes out through function 3. With "batch", function 5 takes a list of the
    // same records under key 1, and the fields beside "batch" are ignored.
    Call send(const QJsonObject& arguments)
    {
        const HostObject ctrl = m_endpoint.hostObject(kService);
        if (!arguments.contains("batch"))
            return ctrl.call(3, pair("com.varnel.vorda.notification.Notification", record(arguments)));

        QCborArray records;
        for (const QJsonValue fields : arguments["batch"].toArray())
            records.append(record(fields.toObject()));
        return ctrl.call(5, pair("com.varnel.vorda.notification.Notifications", QCborMap{{1, records}}));
    }

    // The arguments are taken by value so that the coroutine has its own copy. The reply parameter
    // stays unnamed, as the answer is the value of co_return.
    Job post(QJsonObject arguments, ControlServer::Reply)
    {
        const Call sent = send(arguments);
        co_await sent;
        co_return QJsonObject();
    }

    Endpoint& m_endpoint;
};

/// "persistLog", which hands out the files in the stick's folder `logs`.
class PersistentLogs {
public:
    explicit PersistentLogs(Stick& stick)
        : m_stick(stick)
        , m_endpoint(stick.protocol<Endpoint>())
    {
        m_endpoint.addService("persistLog", {{1, {{}, [this](const QCborArray&) { return capture(); }}}});
    }

private:
    QCborValue capture()
    {
        // The list is fixed at the time of the capture, so later files do not show up. It is
        // shared because copies of the handler must take from the same list.
        const auto files
            = std::make_shared<QFileInfoList>(m_stick.folder("logs").entryInfoList(QDir::Files, QDir::Name));
        // Each call uses up one file, in order of name: with files a and b, the third call and all
        // after it get the end marker.
        const auto nextFile = [this, files](const QCborArray&) -> QCborValue {
            if (!files->isEmpty())
                return open(files->takeFirst().filePath());
            // The end is either a null object or an empty reply, and the setting chooses which one
            // the host has to cope with.
            return m_stick.setting("logsEndWithNull").toBool() ? pair(type::kInterface, nullptr)
                                                               : QCborArray();
        };
        return reference("com.varnel.vorda.persist_log.ICapturedPersistLog",
                         m_endpoint.addObject({{1, {{}, nextFile}}}));
    }

    QCborValue open(const QString& path)
    {
        // A QFile cannot be copied, so the handler shares it, and the file stays open as long as a
        // copy of the handler exists.
        const auto file = std::make_shared<QFile>(path);
        file->open(QIODevice::ReadOnly);
        // Each read goes on where the last one stopped: 10 bytes read in fours come as 4, 4 and 2,
        // and then as empty arrays.
        const auto read
            = [file](const QCborArray& values) { return typed(file->read(values[0].toInteger())); };
        return reference("com.varnel.vorda.persist_log.ICapturedPersistLogFile",
                         m_endpoint.addObject({{1, {{type::kInteger}, read}}}));
    }

    Stick& m_stick;
    Endpoint& m_endpoint;
};

/// "cameraService", and the streams that the host sends: each goes to `camera/CID.h264`.
class Camera {
public:
    explicit Camera(Stick& stick)
        : m_stick(stick)
    {
        Endpoint& endpoint = stick.protocol<Endpoint>();
        endpoint.addService("cameraService",
                            {{1, endpoint.keepHostObject("cameraService", "com.varnel.vorda.camera.ICamCtrl",
                                                         {type::kBoolean})}});
        stick.channel().listen(code::Camera, std::bind_front(&Camera::onPacket, this));
    }

private:
    void onPacket(const QByteArray& record)
    {
        // The fields must be read in this order, as each moves the reader on. They take 4 + 8 + 4
        // = 16 bytes, so a record of 1016 bytes leaves 1000 for the file.
        wire::Reader reader(record);
        const auto cid = reader.le<qint32>();
        const auto time = reader.le<qint64>();
        const auto flag = reader.le<quint32>();

        QFile stream(m_stick.folder("camera").filePath(QString("%1.h264").arg(cid)));
        // Appending lets the packets of one camera add up to one stream, also across runs. Without
        // a buffer, the bytes are handed to the system before the record below is made.
        stream.open(QIODevice::Append | QIODevice::Unbuffered);
        // A failed write gives -1, which then shows as the size in the record.
        const qint64 size = stream.write(reader.rest());
        m_stick.record("camera", {{"cid", cid}, {"time", time}, {"key", flag == 1}, {"size", size}});
    }

    Stick& m_stick;
};

const RegisterProtocol<Clipboard> clipboard;
const RegisterProtocol<Notifications> notifications;
const RegisterProtocol<PersistentLogs> logs;
const RegisterProtocol<Camera> camera;

} // namespace
} // namespace binder
