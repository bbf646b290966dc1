// The first byte is the size of the chunks, and the rest the record stream that is stored in a folder.

#include "core/byte_writer.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/watched_folder.h"
#include "services/files/handle_parse_data.h"
#include "support/files.h"
#include "support/locations.h"

namespace {

// A chunk size of zero would keep the offset where it is, so the caller must pass a positive one.
// The last chunk may be shorter: ten bytes in chunks of 7 arrive as 7 and 3.
void store(HandleParseData& handler, const QByteArray& stream, qsizetype chunkSize)
{
    try {
        TarFileParser parser(handler);
        for (qsizetype offset = 0; offset < stream.size(); offset += chunkSize)
            parser.feed(stream.mid(offset, chunkSize));
    } catch (const std::exception&) {
        // That is how a stream is refused.
    }
}

void run(ByteView input)
{
    if (input.empty())
        return;
    const WatchedFolder folder;
    folder.addLinkOut("link");
    writeFile(folder.path() + "/mine.txt", "mine");
    // Taken after the link and the file are in place, so both must still be there at the end.
    const QStringList before = folder.entries();

    HandleParseData handler{platform::ConfinedFolder(folder.path())};
    // A first byte of 0 selects kChunkSize, while 1 to 255 are used as they stand.
    store(handler, toByteArray(input.subspan(1)), input.front() == 0 ? kChunkSize : input.front());
    check(readFile(folder.path() + "/mine.txt") == "mine", "a transfer overwrites nothing");
    // Runs whether the stream was stored to its end or refused midway, as the handler outlives the
    // parser.
    handler.removeCreated();
    check(folder.entries() == before, "a cancelled transfer leaves the folder as it was");
}

// Key and size take four bytes each ahead of the value, so "data" makes a record of 12 bytes.
QByteArray record(RecordKey key, const QByteArray& value)
{
    return toByteArray(
        ByteWriter().u32(quint32(key)).u32(quint32(value.size())).append(asBytes(value)).take());
}

QByteArray entry(const QByteArray& path, EntryType type, const QByteArray& content = {})
{
    return record(RecordKey::Path, path) + record(RecordKey::Type, QByteArray(1, char(type)))
           + record(RecordKey::Data, content);
}

QByteArrayList seeds()
{
    const QJsonObject vectors = vectorFile("flash_stream.json");
    const QByteArray known = QByteArray::fromHex(vectors["folder"]["stream"].toString().toLatin1());
    QByteArrayList inputs{'\0' + known, '\7' + known};
    // The paths aim at a file that exists, through the link, above the folder, and through the
    // link and then upwards.
    for (const char* path : {"/mine.txt", "/link/secret", "/../secret", "/link/../../new"}) {
        inputs.append('\0' + entry("/link", EntryType::Directory) + entry(path, EntryType::File, "data")
                      + record(RecordKey::End, {}));
    }
    return inputs;
}

} // namespace

const FuzzTarget kTransferStream{"transfer_stream", run, seeds};
