#include "stream.h"

#include "command_channel.h"

namespace {
constexpr qsizetype kMaxQueuedBytes = 64 << 20;
}

Stream::Stream(CommandChannel& channel, int code)
    : m_channel(channel)
    , m_code(code)
{
}

bool Stream::push(const QByteArray& payload)
{
    if (m_queuedBytes >= kMaxQueuedBytes)
        return false;
    m_payloads.push_back(payload);
    m_queuedBytes += payload.size();
    pump();
    return true;
}

void Stream::serve(Read read)
{
    m_read = read;
    if (!std::exchange(m_open, true))
        emit opened();
    pump();
}

void Stream::close()
{
    m_read.reset();
    m_payloads.clear();
    m_queuedBytes = 0;
    if (std::exchange(m_open, false))
        emit closed();
}

void Stream::pump()
{
    while (m_read && !m_payloads.empty() && m_channel.hasRoom()) {
        m_channel.answerInPlace(m_code, m_read->sequence, takeBatch());
        if (!m_read->continuous)
            m_read.reset();
        if (m_payloads.empty())
            QMetaObject::invokeMethod(this, &Stream::drained, Qt::QueuedConnection);
    }
}

QByteArray Stream::takeBatch()
{
    qsizetype size = m_payloads.front().size();
    size_t count = 1;
    for (; count < m_payloads.size() && size + m_payloads[count].size() <= m_batchLimit; ++count)
        size += m_payloads[count].size();

    // With room for the response's header, so that the payloads are copied once on their way out.
    QByteArray batch;
    batch.reserve(CommandChannel::kResponseHeaderBytes + size);
    batch.resize(CommandChannel::kResponseHeaderBytes);
    for (; count > 0; --count, m_payloads.pop_front())
        batch += m_payloads.front();
    m_queuedBytes -= size;
    return batch;
}
