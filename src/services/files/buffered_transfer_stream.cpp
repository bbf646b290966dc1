/*
 * Gathers written bytes in one buffer and passes it to the sink whenever it is full, numbering
 * chunks from 0.
 */
#include "services/files/buffered_transfer_stream.h"

#include "services/files/record_stream.h"

BufferedTransferStream::BufferedTransferStream(ChunkSink sink)
    : m_sink(std::move(sink))
{
    m_pending.reserve(kChunkSize);
}

void BufferedTransferStream::write(QByteArrayView data)
{
    while (!data.isEmpty()) {
        const qsizetype count = std::min(data.size(), kChunkSize - m_pending.size());
        m_pending.append(data.first(count));
        data = data.sliced(count);
        if (m_pending.size() == kChunkSize)
            sendPending();
    }
}

void BufferedTransferStream::finish()
{
    if (!m_pending.isEmpty())
        sendPending();
}

void BufferedTransferStream::sendPending()
{
    m_sink(m_nextSequence++, m_pending);
    // Skipped when the sink throws: the bytes then stay pending, though their number is already
    // spent.
    m_pending.resize(0);
}
