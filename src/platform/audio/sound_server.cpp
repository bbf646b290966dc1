/*
 * Keeps a connection to the sound server and reports when the default output is replaced, changes
 * its format or goes with the server. `connect` comes first; `watchDefaultOutput` records the
 * current output, and `subscribe` has the server send events. An event starts a new query for the
 * default output, whose answer is compared with the recorded one and takes its place. The calling
 * thread sleeps in `waitUntil` while callbacks on the library's thread store answers and wake it.
 */
#include "platform/audio/sound_server.h"

#include "platform/audio/loop_lock.h"
#include "platform/audio/server_wait.h"
#include "platform/audio/sound_cancellation.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <utility>

namespace platform {

namespace {

using namespace std::chrono_literals;

// The longest that the server may stay silent while it is waited for: a slow server answers each step in
// time, one that is stopped or hangs does not.
constexpr std::chrono::microseconds kSilenceTimeout = 5s;
// The server resolves this name at each query, so the same request finds the new output after the
// user picks another.
constexpr char kDefaultSink[] = "@DEFAULT_SINK@";

struct Output {
    uint32_t index;
    pa_sample_spec format;
    QByteArray name;
};

} // namespace

/// The library calls back on its own thread with the loop's lock held; that lock guards every member.
class SoundServer::Connection {
public:
    explicit Connection(std::shared_ptr<SoundCancellation> cancellation)
        : m_cancellation(std::move(cancellation))
        , m_loop(pa_threaded_mainloop_new())
        , m_context(m_loop ? pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Tarnix") : nullptr)
    {
        if (m_loop && m_cancellation)
            m_cancellation->add(m_loop);
    }

    ~Connection()
    {
        // `cancel` locks and signals the loops it knows, so this one has to leave the list before
        // it is freed.
        if (m_loop && m_cancellation)
            m_cancellation->remove(m_loop);
        // Stopping joins the library's thread and so must happen without the loop's lock, which
        // that thread may need to finish. From here on no lock is needed.
        if (m_loop)
            pa_threaded_mainloop_stop(m_loop);
        if (m_context) {
            // Disconnecting changes the state, which would otherwise call back into an object that
            // is being destroyed.
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop)
            pa_threaded_mainloop_free(m_loop);
    }

    Q_DISABLE_COPY_MOVE(Connection)

    bool connect()
    {
        if (isCancelled())
            return fail(SoundFailure::GivenUp);
        if (!m_context)
            return fail(SoundFailure::Refused, pa_strerror(PA_ERR_INTERNAL));
        pa_context_set_state_callback(m_context, onStateChanged, this);
        // The library's thread does not run until the second call, so the context can be connected
        // without the lock.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
            || pa_threaded_mainloop_start(m_loop) < 0) {
            return fail(SoundFailure::NoServer, serverError());
        }
        const LoopLock lock(m_loop);
        // A context that fails ends the wait too, so that a refused connection is told at once and
        // not after five seconds.
        if (!waitUntil([this] { return isReady() || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)); }))
            return failWaiting();
        return isReady() || fail(SoundFailure::NoServer, serverError());
    }

    bool isConnected() const
    {
        if (!m_context)
            return false;
        const LoopLock lock(m_loop);
        return isReady();
    }

    QByteArray watchedOutput() const
    {
        const LoopLock lock(m_loop);
        return m_watched ? m_watched->name : QByteArray();
    }

    // Read without the lock, since `fail` is reached from the calling thread and not from the
    // callbacks.
    SoundFailure failure() const { return m_failure; }
    QString errorString() const { return describe(m_failure, m_error); }

    bool subscribe(ChangeHandler handler)
    {
        const LoopLock lock(m_loop);
        if (!isReady())
            return fail(SoundFailure::NoServer, serverError());
        // Set before the request goes out: the wait below releases the lock, and an event may then
        // call the handler.
        m_handler = std::move(handler);
        pa_context_set_subscribe_callback(m_context, onEvent, this);
        const auto events = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK);
        return await(pa_context_subscribe(m_context, events, nullptr, nullptr));
    }

    bool watchDefaultOutput()
    {
        const LoopLock lock(m_loop);
        const auto store = [](pa_context*, const pa_sink_info* info, int end, void* self) {
            // A found output comes with `end` 0, an error with a negative `end` and no info, which
            // leaves none watched. The closing call with a positive `end` must not wipe what was
            // stored.
            if (end <= 0)
                static_cast<Connection*>(self)->m_watched = outputOf(info);
        };
        m_watched.reset();
        if (!isReady())
            return fail(SoundFailure::NoServer, serverError());
        if (!await(pa_context_get_sink_info_by_name(m_context, kDefaultSink, store, this)))
            return false;
        return m_watched || fail(SoundFailure::NoDevice, QStringLiteral("no default audio device"));
    }

private:
    static std::optional<Output> outputOf(const pa_sink_info* info)
    {
        return info ? std::optional(Output{info->index, info->sample_spec, info->name}) : std::nullopt;
    }

    static void onStateChanged(pa_context* context, void* data)
    {
        auto* self = static_cast<Connection*>(data);
        if (self->m_handler && pa_context_get_state(context) == PA_CONTEXT_FAILED)
            self->m_handler(OutputChange::ServerShutdown);
        self->heard();
    }

    // Most events are about volume or the default input, so look at the output itself to see what changed.
    static void onEvent(pa_context* context, pa_subscription_event_type_t, uint32_t, void* self)
    {
        // This runs on the library's thread, which must not wait for itself, so the answer goes to
        // `onDefaultOutput`. Dropping the reference does not stop the query.
        if (pa_operation* query
            = pa_context_get_sink_info_by_name(context, kDefaultSink, onDefaultOutput, self))
            pa_operation_unref(query);
    }

    static void onDefaultOutput(pa_context*, const pa_sink_info* info, int end, void* data)
    {
        if (end > 0)
            return;
        auto* self = static_cast<Connection*>(data);
        const std::optional<Output> now = outputOf(info);
        const std::optional<Output> before = std::exchange(self->m_watched, now);
        // Index 3 after 5, or an output where there was none, is a replacement; index 3 at 48000
        // Hz after index 3 at 44100 Hz is a format change. A volume event alters neither and stays
        // unreported. The first test also ensures that `before` has a value wherever `now` has
        // one.
        if (now.has_value() != before.has_value() || (now && now->index != before->index))
            self->m_handler(OutputChange::Replaced);
        else if (now && !pa_sample_spec_equal(&now->format, &before->format))
            self->m_handler(OutputChange::FormatChanged);
    }

    bool isReady() const { return pa_context_get_state(m_context) == PA_CONTEXT_READY; }

    /// After this, the operation's callback has run or never will. False, with the reason kept, when it did
    /// not succeed.
    bool await(pa_operation* operation)
    {
        if (!operation)
            return fail(SoundFailure::Refused, serverError());
        const auto wake = [](pa_operation*, void* self) { static_cast<Connection*>(self)->heard(); };
        pa_operation_set_state_callback(operation, wake, this);
        const bool answered
            = waitUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });

        const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
        // An operation that was given up must not call back later. Its state is read above, before
        // cancelling can change it.
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
        if (done)
            return true;
        if (!answered)
            return failWaiting();
        // Neither done nor still running means cancelled, which happens to pending operations when
        // the connection ends.
        return fail(isReady() ? SoundFailure::Refused : SoundFailure::NoServer, serverError());
    }

    /// False when the server stayed silent for too long first, or the wait was given up.
    bool waitUntil(const std::function<bool()>& condition)
    {
        return m_wait.until(m_loop, m_context, m_cancellation.get(), condition);
    }

    void heard() { m_wait.heard(m_loop); }

    bool isCancelled() const { return m_cancellation && m_cancellation->isCancelled(); }

    QString serverError() const { return pa_strerror(pa_context_errno(m_context)); }

    bool fail(SoundFailure failure, const QString& detail = {})
    {
        m_failure = failure;
        m_error = detail;
        return false;
    }

    bool failWaiting() { return fail(isCancelled() ? SoundFailure::GivenUp : SoundFailure::NoAnswer); }

    const std::shared_ptr<SoundCancellation> m_cancellation;
    pa_threaded_mainloop* const m_loop;
    pa_context* const m_context;
    ChangeHandler m_handler;
    std::optional<Output> m_watched;
    ServerWait m_wait{kSilenceTimeout};
    SoundFailure m_failure = SoundFailure::None; ///< of the last call that failed
    QString m_error;
};

SoundServer::SoundServer(std::shared_ptr<SoundCancellation> cancellation)
    : m_connection(std::make_unique<Connection>(std::move(cancellation)))
{
}

SoundServer::~SoundServer() = default;

bool SoundServer::connect()
{
    return m_connection->connect();
}

bool SoundServer::isConnected() const
{
    return m_connection->isConnected();
}

SoundFailure SoundServer::failure() const
{
    return m_connection->failure();
}

QString SoundServer::errorString() const
{
    return m_connection->errorString();
}

bool SoundServer::subscribe(ChangeHandler handler)
{
    return m_connection->subscribe(std::move(handler));
}

bool SoundServer::watchDefaultOutput()
{
    return m_connection->watchDefaultOutput();
}

QByteArray SoundServer::watchedOutput() const
{
    return m_connection->watchedOutput();
}

} // namespace platform
