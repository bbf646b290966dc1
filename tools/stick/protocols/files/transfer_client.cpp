#include "protocols/binder/endpoint.h"
#include "records.h"
#include "stick.h"

namespace files {
namespace {

using namespace binder;

constexpr auto kService = "flashTransferService";
constexpr auto kProvider = "1e8d4270c953b6fa081792d5e6c1a47f290b8e3c71d6052a4f8590cb1e73264d";
constexpr auto kSession = "923e7d105f84c6ba029d7518c3e64209fb57a3190d82c4e15f63b097248da51c";
constexpr auto kStream = "3680e251794d2cfa0b371589e6c2407d192f8a35b604c7e912385d06f4a7b1c3";
constexpr auto kStreamType = "815c0e729d43b6fa2087519c3e64209fb57a3190d82c4e15f63b097248da51c1";
constexpr auto kChooserType = "0c6391e725f8a42b09d175e3c8a2d60594fb73108e2c6d47a95351b8e2d406f9";

// 8 MiB: 20 ms of a USB 3 line, which stays busy while the host's answers make their way back.
constexpr size_t kChunksInFlight = 128;

/// Runs file transfers with the host, in both directions.
class TransferClient : public QObject {
public:
    explicit TransferClient(Stick& stick)
        : m_stick(stick)
        , m_endpoint(stick.protocol<Endpoint>())
    {
        m_endpoint.addService(kService, {{1, m_endpoint.keepHostObject(kService, kProvider)}});
        stick.onControlAsync("transfer-export", std::bind_front(&TransferClient::exportFiles, this));
        stick.onControlAsync("transfer-import", std::bind_front(&TransferClient::importFiles, this));
        connect(&m_endpoint, &Endpoint::wasReset, this, [this] { m_importEnd.complete({}); });
    }

    ~TransferClient() override { m_importEnd.abandon(); }

private:
    Job exportFiles(QJsonObject arguments, ControlServer::Reply)
    {
        const HostObject session(m_endpoint, co_await provider().call(1), kSession);
        endImport(); // the host keeps one session, and has ended the one before
        const QCborValue chosen = co_await choose(session, "folder");
        const Call opening = session.call(1, pair(kStreamType, "tar"));
        const HostObject stream(m_endpoint, co_await opening, kStream);

        RecordSource source(arguments.value("from").toString(),
                            arguments.value("chunkBytes").toInteger(RecordSource::kChunkBytes));
        std::deque<Call> writes;
        int sequence = 0;
        for (QByteArray chunk = source.nextChunk(); !chunk.isEmpty(); chunk = source.nextChunk()) {
            if (writes.size() == kChunksInFlight) {
                co_await writes.front();
                writes.pop_front();
            }
            writes.push_back(stream.call(1, sequence++, chunk));
        }
        // Straight behind the last chunk: the host must store them all before it answers.
        co_await session.call(3);
        co_return outcome(chosen, {});
    }

    Job importFiles(QJsonObject arguments, ControlServer::Reply)
    {
        const HostObject session(m_endpoint, co_await provider().call(2), kSession);
        const QCborValue chosen = co_await choose(session, arguments.value("kind").toString("file"));

        endImport();
        const Call end = m_importEnd;
        const auto opening = std::make_shared<Call>();
        const qint64 streamId
            = m_endpoint.addObject(makeStream(arguments.value("to").toString(), end, opening));
        *opening = session.call(5, reference(kStream, streamId));
        const QCborValue total = co_await *opening;
        const QCborValue ended = co_await end.reply();
        m_endpoint.removeObject(streamId);
        if (ended[2].toBool())
            throw std::runtime_error("the host broke off the stream before its end");
        if (!ended[1].isTrue())
            throw std::runtime_error("a call to the host failed");
        co_await session.call(3);
        co_return outcome(chosen, total);
    }

    /// An IFlashTransferStream that completes `end` at the end record, or fails it at a breach, such as
    /// a chunk that comes before the answer to the call that `opening` sent with the stream, or a close
    /// before the end record, by which the host breaks the stream off.
    Object makeStream(const QString& folder, const Call& end, const std::shared_ptr<Call>& opening)
    {
        const auto sink = std::make_shared<RecordSink>(folder);
        const auto expected = std::make_shared<qint64>(0);
        const auto write = [=, this](const QCborArray& values) {
            const bool stored = m_stick.guard([&] {
                if (!opening->isAnswered())
                    throw std::runtime_error(
                        "a chunk came before the answer to the call that opened its stream");
                if (values[0].toInteger() != (*expected)++)
                    throw std::runtime_error("a chunk is out of sequence");
                sink->feed(values[1].toByteArray());
            });
            if (!stored || sink->hasEnded())
                end.complete({{1, stored}});
            return unit();
        };
        const auto close = [=](const QCborArray&) {
            if (!sink->hasEnded())
                end.complete({{1, false}, {2, true}});
            return unit();
        };
        return {{1, {{type::kInteger, type::kBytes}, write}}, {2, {{}, close}}};
    }

    /// Stops the wait of an import for its end record, which a host that has ended its session never sends.
    void endImport() { std::exchange(m_importEnd, Call()).complete({}); }

    HostObject provider() const { return m_endpoint.hostObject(kService); }
    static Call choose(const HostObject& session, const QString& kind)
    {
        return session.call(4, pair(kChooserType, kind));
    }

    static QJsonObject outcome(const QCborValue& chosen, const QCborValue& total)
    {
        return {{"chosen", chosen.toString()}, {"total", total.toJsonValue()}};
    }

    Stick& m_stick;
    Endpoint& m_endpoint;
    Call m_importEnd;
};

const RegisterProtocol<TransferClient> registration;

} // namespace
} // namespace files
