#include "storage_target.h"

#include "line.h"
#include "stick.h"
#include "wire.h"

#include <QTimer>

namespace {

enum Operation : quint8 { RequestSense = 0x03, Inquiry = 0x12, SecurityIn = 0xA2, SecurityOut = 0xB5 };
enum SenseKey : quint8 { IllegalRequest = 5, UnitAttention = 6 };
constexpr quint8 kSecurityProtocol = 0xF0;

void require(bool holds, const char* fault)
{
    if (!holds)
        throw std::invalid_argument(fault);
}

void checkSecurityBlock(const QByteArray& block, qsizetype size)
{
    wire::Reader reader(block.mid(1));
    require(reader.le<quint8>() == kSecurityProtocol, "unknown security protocol");
    reader.take(4);
    require(reader.be<quint32>() == size, "command block and wrapper disagree on the length");
}

} // namespace

StorageTarget::StorageTarget(Stick& stick, Line* line)
    : QObject(line)
    , m_stick(stick)
    , m_line(*line)
{
    connect(line, &Line::received, this,
            [this](const QByteArray& data) { m_stick.guard([&] { onData(data); }); });
    connect(line, &Line::wasReset, this, [this] {
        ++m_resets;
        m_awaitingData.reset();
        m_data.clear();
        m_reply.reset();
    });
}

void StorageTarget::onData(const QByteArray& data)
{
    if (m_awaitingData)
        m_data += data;
    else
        m_awaitingData = parse(data);
    if (m_awaitingData->toHost || m_data.size() >= m_awaitingData->size)
        execute(*std::exchange(m_awaitingData, {}), std::exchange(m_data, {}));
}

StorageTarget::Command StorageTarget::parse(const QByteArray& wrapper)
{
    wire::Reader reader(wrapper);
    require(wrapper.size() == 31 && reader.take(4) == "USBC", "not a command block wrapper");
    Command command{reader.le<quint32>(), reader.le<quint32>(), reader.le<quint8>() == 0x80, {}};
    require(reader.le<quint8>() == 0, "unknown logical unit");
    command.block = reader.take(reader.le<quint8>());
    require(command.block.size() >= 6, "command block is too short");
    return command;
}

void StorageTarget::execute(const Command& command, const QByteArray& data)
{
    if (m_stick.setting("silent").toBool())
        return;
    const auto operation = quint8(command.block[0]);
    if (operation == RequestSense) {
        QByteArray sense = QByteArray::fromHex("700000000000000a").leftJustified(18, '\0');
        sense[2] = char(m_senseKey);
        return finish(command, sense);
    }
    m_senseKey = IllegalRequest;
    if (operation == Inquiry)
        return finish(command, command.block[1] == 1 ? vendorPage(quint8(command.block[2])) : std::nullopt);
    // Like any SCSI device, it fails its first real command to say that it has been powered on.
    if (std::exchange(m_unitAttention, false)) {
        m_senseKey = UnitAttention;
        return finish(command, std::nullopt);
    }
    if (operation != SecurityOut && operation != SecurityIn)
        return finish(command, std::nullopt);

    checkSecurityBlock(command.block, command.size);
    if (operation == SecurityIn)
        return sendReply(command);
    m_reply = m_stick.answerSecureMessage(data);
    finish(command, QByteArray());
}

std::optional<QByteArray> StorageTarget::vendorPage(quint8 page) const
{
    const QMap<quint8, QString> settings{
        {0xC0, "sn"}, {0xC1, "sku"}, {0xC2, "uncleanShutdown"}, {0xC3, "osUpdateStarted"}};
    const QJsonValue value = m_stick.setting(settings.value(page));
    if (!value.isBool() && !value.isString())
        return std::nullopt;
    const QByteArray text
        = value.isBool() ? QByteArray::number(int(value.toBool())) : value.toString().toUtf8();
    return QByteArray(1, 0) + char(page) + wire::le(qbswap(quint16(text.size()))) + text;
}

void StorageTarget::sendReply(const Command& command)
{
    const Fault fault = m_stick.takeFault(code::Security);
    std::optional<QByteArray> reply = std::exchange(m_reply, {});
    if (fault.drop)
        return;
    if (fault.fail || fault.stall)
        reply.reset();
    else if (reply)
        reply = fault.damage(*reply);
    const auto send = [this, command, reply, resets = m_resets] {
        if (resets == m_resets)
            finish(command, reply);
    };
    if (fault.delay.count() > 0)
        QTimer::singleShot(fault.delay, this, send);
    else
        send();
}

void StorageTarget::finish(const Command& command, const std::optional<QByteArray>& data)
{
    qsizetype residue = 0;
    if (command.toHost) {
        const QByteArray sent = data.value_or(QByteArray()).left(command.size);
        residue = command.size - sent.size();
        if (data)
            m_line.send(sent, residue > 0);
        else
            m_line.stall();
    }
    m_line.send("USBS" + wire::le(command.tag) + wire::le(quint32(residue)) + char(!data), false);
}
