#pragma once

#include "agent/gateway_codec.h"

#include <QFile>

/// What the page learns of a file: never its path.
DesktopFileEntry describeFile(const QString& path, const QString& token);

/// Turns a file into the replies to one read request, a slice at a time. One thread at a time.
class FileSliceReader {
public:
    static constexpr qint64 kSliceBytes = 61440;

    struct Reply {
        QString text;
        bool isLast = true; ///< the final slice, or an error
    };

    FileSliceReader(const QString& path, const QString& relayId, const QString& token);

    /// The first call opens the file, and fixes the size that will be sent.
    Reply next();

private:
    /// The error text, or nothing.
    QString open();
    Reply failure(const QString& errorText) const;

    QFile m_file;
    DesktopFileReadChunk m_chunk;
};
