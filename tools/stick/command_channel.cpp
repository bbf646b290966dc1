#include "command_channel.h"

#include "line.h"
#include "stick.h"
#include "wire.h"

#include <QTimer>

namespace {

constexpr quint8 kNoAnswer = 1;
constexpr quint8 kContinuous = 2;
constexpr size_t kRememberedPerCode = 1024;
constexpr qsizetype kRememberedPayload = 16 * 1024;

/// Bytes that differ from their neighbours at every likely piece size, so a misplaced piece shows.
QByteArray pattern(qsizetype size)
{
    constexpr int kPeriod = 251;
    QByteArray period;
    for (int i = 0; i < kPeriod; ++i)
        period += char(i);
    return period.repeated(size / kPeriod + 1).left(size);
}

} // namespace

CommandChannel::CommandChannel(Stick& stick)
    : m_stick(stick)
{
    for (const int read :
         {code::Screen, code::Audio, code::NetworkToHost, code::BinderToHost, code::Rotation})
        stream(read);
    addControls();
}

Stream& CommandChannel::stream(int code)
{
    return m_streams.try_emplace(code, *this, code).first->second;
}

void CommandChannel::closeStreams()
{
    for (auto& [code, stream] : m_streams)
        stream.close();
}

void CommandChannel::attach(Line* line)
{
    m_line = line;
    connect(line, &Line::received, this, &CommandChannel::onTransfer);
    connect(line, &Line::backlogShrank, this, [this] {
        for (auto& [code, stream] : m_streams)
            stream.pump();
    });
}

CommandChannel::Request CommandChannel::parse(const QByteArray& transfer)
{
    wire::Reader reader(transfer);
    Request request{reader.le<quint32>(), reader.le<qint32>(), reader.le<quint8>(), 0, reader.sized()};
    request.size = request.payload.size();
    if (!reader.atEnd())
        throw std::length_error("request is longer than its header says");
    return request;
}

void CommandChannel::onTransfer(const QByteArray& transfer)
{
    std::optional<Request> request;
    if (!m_stick.guard([&] { request = parse(transfer); }))
        return;
    remember(*request);
    if (m_stick.setting("silent").toBool())
        return;
    if (const auto read = m_streams.find(request->code); read != m_streams.end()) {
        read->second.serve({request->sequence, request->flags == kContinuous});
        return;
    }
    std::optional<QByteArray> payload;
    m_stick.guard([&] { payload = execute(*request); });
    if (request->flags != kNoAnswer)
        answer(request->code, request->sequence, payload);
}

std::optional<QByteArray> CommandChannel::execute(const Request& request)
{
    for (auto [listener, end] = m_listeners.equal_range(request.code); listener != end; ++listener)
        listener->second(request.payload);
    const auto responder = m_responders.find(request.code);
    return responder == m_responders.end() ? std::nullopt : responder->second(request.payload);
}

void CommandChannel::remember(Request request)
{
    auto& history = m_history[request.code];
    if (history.size() == kRememberedPerCode)
        history.pop_front();
    request.payload = request.payload.left(kRememberedPayload);
    history.emplace_back(m_requestCount++, std::move(request));
}

QJsonArray CommandChannel::requests(int code) const
{
    std::map<qint64, const Request*> inOrder;
    for (const auto& [eachCode, history] : m_history) {
        for (const auto& [number, request] : history) {
            if (code < 0 || code == eachCode)
                inOrder[number] = &request;
        }
    }
    QJsonArray list;
    for (const auto& [number, request] : inOrder) {
        list += QJsonObject{{"code", request->code},
                            {"flags", request->flags},
                            {"size", request->size},
                            {"hex", QString(request->payload.toHex())}};
    }
    return list;
}

void CommandChannel::addControls()
{
    m_stick.onControl("requests", [this](const QJsonObject& arguments) {
        return QJsonObject{{"requests", requests(arguments["code"].toInt(-1))}};
    });
    m_stick.onControl("reads", [this](const QJsonObject&) {
        QJsonArray waiting;
        for (const auto& [code, stream] : m_streams) {
            if (stream.m_read)
                waiting += code;
        }
        return QJsonObject{{"waiting", waiting}};
    });
    m_stick.onControl("push", [this](const QJsonObject& arguments) {
        const QByteArray payload = QByteArray::fromHex(arguments["hex"].toString().toLatin1())
                                   + pattern(arguments["size"].toInteger());
        int pushed = 0;
        while (pushed < arguments["count"].toInt(1) && stream(arguments["code"].toInt()).push(payload))
            ++pushed;
        return QJsonObject{{"pushed", pushed}};
    });
    m_stick.onControl("raw", [this](const QJsonObject& arguments) {
        if (!m_line)
            throw std::runtime_error("no host has claimed the command channel");
        m_line->send(QByteArray::fromHex(arguments["hex"].toString().toLatin1()), true);
        return QJsonObject();
    });
}

bool CommandChannel::hasRoom() const
{
    return m_line && !m_line->isFull();
}

void CommandChannel::answer(int code, quint32 sequence, const std::optional<QByteArray>& payload)
{
    QByteArray response;
    if (payload) {
        response.reserve(kResponseHeaderBytes + payload->size());
        response.resize(kResponseHeaderBytes);
        response += *payload;
    }
    answerInPlace(code, sequence, std::move(response));
}

void CommandChannel::answerInPlace(int code, quint32 sequence, QByteArray response)
{
    const Fault fault = m_stick.takeFault(code);
    if (!m_line || fault.drop)
        return;
    const bool failed = response.isEmpty() || fault.fail;
    if (failed)
        response.resize(kResponseHeaderBytes);
    const QByteArray header = wire::le(sequence) + wire::le<quint32>(failed)
                              + wire::le<quint32>(quint32(response.size() - kResponseHeaderBytes));
    std::ranges::copy(header, response.begin());

    const auto send = [line = m_line.data(), fault, response = fault.damage(std::move(response))] {
        if (fault.stall)
            line->stall();
        line->send(response, true, fault.pieces, fault.pause);
    };
    if (fault.delay.count() > 0)
        QTimer::singleShot(fault.delay, m_line.data(), send);
    else
        send();
}
