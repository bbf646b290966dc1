#pragma once

#include "stream.h"

#include <QJsonArray>
#include <QPointer>

#include <functional>
#include <map>

class Line;
class Stick;

/// The command codes, as docs/protocol.md lists them.
namespace code {
enum : int {
    Versions = 0,
    StartScreen = 2,
    StopScreen = 3,
    Touch = 4,
    Screen = 5,
    Audio = 6,
    NetworkToHost = 8,
    NetworkFromHost = 9,
    ResetServer = 10,
    SensorSwitch = 12,
    SensorConfig = 13,
    Microphone = 14,
    Security = 15,
    BinderFromHost = 17,
    BinderToHost = 18,
    Resolution = 23,
    Mtu = 24,
    Battery = 27,
    Key = 29,
    Camera = 30,
    Density = 33,
    VirtualNet = 34,
    Rotation = 35,
};
}

/// The stick's end of the command channel in OS mode.
class CommandChannel : public QObject {
    Q_OBJECT

public:
    using Listener = std::function<void(const QByteArray& payload)>;
    /// The answer's payload, or nothing for a failure.
    using Responder = std::function<std::optional<QByteArray>(const QByteArray& payload)>;

    explicit CommandChannel(Stick& stick);

    /// Hears every command with this code, before it is answered. A code may have many listeners.
    void listen(int code, Listener listener) { m_listeners.emplace(code, std::move(listener)); }
    /// Answers the commands with this code. One that nobody answers fails.
    void respond(int code, Responder responder) { m_responders[code] = std::move(responder); }
    Stream& stream(int code);

    /// Ends every read and drops what waited for it.
    void closeStreams();
    void attach(Line* line);

private:
    friend class Stream;
    struct Request {
        quint32 sequence;
        int code;
        quint8 flags;
        qsizetype size;
        QByteArray payload;
    };

    static Request parse(const QByteArray& transfer);
    void onTransfer(const QByteArray& transfer);
    std::optional<QByteArray> execute(const Request& request);
    void remember(Request request);
    QJsonArray requests(int code) const;
    void addControls();

    bool hasRoom() const;
    void answer(int code, quint32 sequence, const std::optional<QByteArray>& payload);
    /// `response` begins with room for its header; empty, it answers with a failure.
    void answerInPlace(int code, quint32 sequence, QByteArray response);

    static constexpr qsizetype kResponseHeaderBytes = 12;

    Stick& m_stick;
    QPointer<Line> m_line;
    std::multimap<int, Listener> m_listeners;
    std::map<int, Responder> m_responders;
    std::map<int, Stream> m_streams;
    std::map<int, std::deque<std::pair<qint64, Request>>> m_history;
    qint64 m_requestCount = 0;
};
