#pragma once

#include <QByteArray>

#include <functional>

/// Cuts a stream into numbered chunks of kChunkSize. For one thread; what is pending at its
/// destruction is dropped.
class BufferedTransferStream {
public:
    /// May block to hold the writer back, and throw to stop it.
    using ChunkSink = std::function<void(int sequence, const QByteArray& chunk)>;

    explicit BufferedTransferStream(ChunkSink sink);

    void write(QByteArrayView data);
    /// Sends what is pending as the last, shorter chunk.
    void finish();

private:
    void sendPending();

    const ChunkSink m_sink;
    QByteArray m_pending;
    int m_nextSequence = 0;
};
