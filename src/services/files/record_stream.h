#pragma once

#include <QString>

// A file transfer is one stream of records: a 32-bit key, a 32-bit length and that many bytes.
// Despite the names of its classes it is not the tar format; docs/protocol.md describes it.

enum class RecordKey : quint32 { Path = 0, Data = 1, End = 2, Type = 3 };
enum class EntryType : quint8 { None = 0, File = 1, Directory = 2 };

constexpr qsizetype kRecordHeaderSize = 8;
/// The size of a chunk of the stream, and the most that the host puts into one data record.
constexpr qsizetype kChunkSize = 65536;

/// The path of an entry in the stream, like "/Trip/photo.jpg".
using FileMetadata = QString;
