/*
 * Copies whole files between local paths and the host's shared and backup folders, or holds shared
 * ones open, each control command running as a coroutine. A job gets a provider with `hostObject`,
 * opens a file or store through it, and drives that by numbered calls. Reads and writes overlap in
 * a queue of calls whose oldest is awaited first, so a long round trip does not stall the line and
 * answers are taken in the order of their offsets.
 */
#include "local_file.h"
#include "protocols/binder/endpoint.h"
#include "stick.h"

namespace files {
namespace {

using namespace binder;

constexpr auto kFolderService = "sharedFolderService";
constexpr auto kBackupService = "backupService";
constexpr auto kFile = "com.varnel.vorda.sharedfolder.IFuseFile";
constexpr auto kBlobStore = "aae1684c99baddd9aee61d298f9cd16c00234a6a6a7574ed4818c245f8ede5f9";

// As a kernel's read-ahead would ask, with as many pieces out as keep a USB 3 line busy through a round
// trip of 20 ms.
constexpr int kPieceBytes = 128 * 1024;
constexpr size_t kPiecesInFlight = 64;
constexpr size_t kOpeningsInFlight = 64;

/// Uses the host's shared folder and backup folder, with whole files.
class StorageClient {
public:
    explicit StorageClient(Stick& stick)
        : m_endpoint(stick.protocol<Endpoint>())
    {
        addService(kFolderService, "com.varnel.vorda.sharedfolder.ISharedFolderProvider");
        addService(kBackupService, "f37c2d00650b1c20019ddf102a50855bbb9e99856be972464fcd1c4e11a1ecc4");
        stick.onControlAsync("share-read", std::bind_front(&StorageClient::readShared, this));
        stick.onControlAsync("share-hold", std::bind_front(&StorageClient::holdShared, this));
        stick.onControlAsync("share-write", std::bind_front(&StorageClient::writeShared, this));
        stick.onControlAsync("backup-write", std::bind_front(&StorageClient::writeBlob, this));
    }

private:
    void addService(const QString& name, const QString& providerDescriptor)
    {
        m_endpoint.addService(name, {{1, m_endpoint.keepHostObject(name, providerDescriptor)}});
    }

    // `arguments` comes by value because the coroutine outlives the call that starts it. Without
    // "to", the bytes go to /dev/null and only their number is of use.
    Job readShared(QJsonObject arguments, ControlServer::Reply)
    {
        QFile target;
        openLocal(target, arguments.value("to").toString("/dev/null"), QIODevice::WriteOnly);
        const Call opening
            = m_endpoint.hostObject(kFolderService).call(4, arguments.value("id").toString(), "r");
        const HostObject file(m_endpoint, co_await opening, kFile);
        const qint64 size = (co_await file.call(1)).toInteger();

        std::deque<Call> reads;
        qint64 received = 0;
        // Tops the queue up, then takes the oldest answer, until nothing is left to ask or to
        // await. For 300000 bytes it asks at offsets 0, 131072 and 262144. The last call asks for
        // a full piece too, though 37856 bytes remain, so `received` counts what came, not what
        // was asked for.
        for (qint64 offset = 0; offset < size || !reads.empty(); reads.pop_front()) {
            for (; offset < size && reads.size() < kPiecesInFlight; offset += kPieceBytes)
                reads.push_back(file.call(2, offset, kPieceBytes));
            received += target.write((co_await reads.front()).toByteArray());
        }
        co_await file.call(5);
        file.release();
        co_return sizeResult(received);
    }

    /// Opens a file and a listing of a folder `count` times each, and lets go of none of them.
    Job holdShared(QJsonObject arguments, ControlServer::Reply)
    {
        const HostObject provider = m_endpoint.hostObject(kFolderService);
        const QString file = arguments.value("file").toString();
        const QString folder = arguments.value("folder").toString();
        const int count = arguments.value("count").toInt();

        std::deque<Call> openings;
        int held = 0;
        int refused = 0;
        QString refusal;
        // Calls go out in pairs, so the queue can reach 65: a pop leaves 63, and two more follow.
        // A `count` of 3 gives six answers, and `held` and `refused` then add up to 6.
        for (int opened = 0; opened < count || !openings.empty(); openings.pop_front()) {
            for (; opened < count && openings.size() < kOpeningsInFlight; ++opened) {
                openings.push_back(provider.call(4, file, "r"));
                openings.push_back(provider.call(10, folder, ""));
            }
            // Takes the whole reply, so that a refusal can be counted and the loop goes on. Only
            // the first refusal's text is kept.
            const QCborMap reply = (co_await openings.front().reply()).toMap();
            if (reply[1].isTrue()) {
                ++held;
            } else if (++refused == 1) {
                refusal = reply[3][2].toString();
            }
        }
        co_return QJsonObject{{"held", held}, {"refused", refused}, {"refusal", refusal}};
    }

    /// Replaces the content of a file of the shared folder in place, and syncs it.
    Job writeShared(QJsonObject arguments, ControlServer::Reply)
    {
        QFile source;
        openLocal(source, arguments.value("from").toString(), QIODevice::ReadOnly);
        const Call opening
            = m_endpoint.hostObject(kFolderService).call(4, arguments.value("id").toString(), "w");
        const HostObject file(m_endpoint, co_await opening, kFile);

        std::deque<Call> writes;
        while (!source.atEnd()) {
            // Stands in a statement of its own because `read` moves the position, and C++ leaves
            // open which argument of a call is evaluated first.
            const qint64 offset = source.pos();
            writes.push_back(file.call(3, offset, source.read(kPieceBytes)));
            if (writes.size() == kPiecesInFlight) {
                co_await writes.front();
                writes.pop_front();
            }
        }
        // Awaits the pieces still out, 63 at most, so that the size is sent only after every write
        // has been answered.
        for (; !writes.empty(); writes.pop_front())
            co_await writes.front();
        co_await file.call(6, int(source.size()));
        co_await file.call(4);
        co_await file.call(5);
        file.release();
        co_return sizeResult(source.size());
    }

    Job writeBlob(QJsonObject arguments, ControlServer::Reply)
    {
        QFile source;
        openLocal(source, arguments.value("from").toString(), QIODevice::ReadOnly);
        const QString name = arguments.value("name").toString();
        const Call opening
            = m_endpoint.hostObject(kBackupService).call(2, arguments.value("repo").toString());
        const HostObject store(m_endpoint, co_await opening, kBlobStore);

        std::deque<Call> writes;
        // The test comes last so that an empty file still sends one write, of no bytes at offset
        // 0, before the commit.
        do {
            const qint64 offset = source.pos();
            writes.push_back(store.call(4, name, offset, source.read(kPieceBytes)));
            if (writes.size() == kPiecesInFlight) {
                co_await writes.front();
                writes.pop_front();
            }
        } while (!source.atEnd());
        // A piece that has failed meanwhile fails the commit.
        const QCborValue blob = co_await store.call(5, name);
        store.release();
        // Reports the size from the host's answer to the commit, not that of the local file.
        co_return sizeResult(blob[2].toInteger());
    }

    static QJsonObject sizeResult(qint64 size) { return {{"size", size}}; }

    Endpoint& m_endpoint;
};

const RegisterProtocol<StorageClient> registration;

} // namespace
} // namespace files
