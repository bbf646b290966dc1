#pragma once

#include "services/files/record_stream.h"

#include <QByteArray>

/// Puts the records of one stream together again, however it was cut, and reports its entries.
/// Only paths are ever buffered. For one thread at a time.
class TarFileParser {
public:
    static constexpr quint32 kMaxPathBytes = 65536;

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onNewFile(const FileMetadata& path) = 0;
        virtual void onNewDirectory(const FileMetadata& path) = 0;
        /// The next bytes of the latest file.
        virtual void onData(QByteArrayView data) = 0;
        /// The empty record that ends the latest file's data has come: the file is whole.
        virtual void onFileEnd() {}
        virtual void onTerminated() = 0;
    };

    explicit TarFileParser(Listener& listener);

    /// Throws for an overlong path, and lets the listener's exceptions through. After either the
    /// parser is of no further use.
    void feed(QByteArrayView chunk);
    bool isTerminated() const { return m_state == State::Terminated; }

private:
    enum class State { Header, Value, Data, Skipping, Terminated };

    qsizetype takeHeader(QByteArrayView input);
    qsizetype takeValue(QByteArrayView input);
    void beginRecord();
    State stateForValue();
    void endRecord();
    void reportPendingEntry();

    Listener& m_listener;
    State m_state = State::Header;
    QByteArray m_buffer; ///< The header so far, then the value of a path or type record.
    RecordKey m_key{};
    quint32 m_remaining = 0;
    FileMetadata m_pendingPath;
    EntryType m_pendingType = EntryType::None;
    bool m_entryIsUnknown = false;
};
