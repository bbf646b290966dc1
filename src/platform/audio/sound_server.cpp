#include "platform/audio/sound_server.h"

#include "platform/audio/loop_lock.h"
#include "platform/audio/sound_cancellation.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <utility>

namespace platform {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::microseconds kReplyTimeout = 5s;
constexpr char kDefaultSink[] = "@DEFAULT_SINK@";

struct Output {
    uint32_t index;
    pa_sample_spec format;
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
        if (m_loop && m_cancellation)
            m_cancellation->remove(m_loop);
        if (m_loop)
            pa_threaded_mainloop_stop(m_loop);
        if (m_context) {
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
        if (!m_context || isCancelled())
            return false;
        pa_context_set_state_callback(m_context, onStateChanged, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
            || pa_threaded_mainloop_start(m_loop) < 0) {
            return false;
        }
        const LoopLock lock(m_loop);
        waitUntil([this] { return isReady() || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)); });
        return isReady();
    }

    bool isConnected() const
    {
        if (!m_context)
            return false;
        const LoopLock lock(m_loop);
        return isReady();
    }

    QString lastError() const
    {
        if (!m_context)
            return pa_strerror(PA_ERR_INTERNAL);
        const LoopLock lock(m_loop);
        const int code = pa_context_errno(m_context);
        return pa_strerror(code == PA_OK ? PA_ERR_TIMEOUT : code);
    }

    std::optional<DefaultDevices> defaultDevices()
    {
        const LoopLock lock(m_loop);
        std::optional<DefaultDevices> devices;
        const auto store = [](pa_context*, const pa_server_info* info, void* result) {
            if (info)
                *static_cast<decltype(devices)*>(result)
                    = {info->default_sink_name, info->default_source_name};
        };
        await(pa_context_get_server_info(m_context, store, &devices));
        return devices;
    }

    bool subscribe(ChangeHandler handler)
    {
        const LoopLock lock(m_loop);
        m_handler = std::move(handler);
        pa_context_set_subscribe_callback(m_context, onEvent, this);
        const auto events = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK);
        return await(pa_context_subscribe(m_context, events, nullptr, nullptr));
    }

    bool watchDefaultOutput()
    {
        const LoopLock lock(m_loop);
        const auto store = [](pa_context*, const pa_sink_info* info, int end, void* self) {
            if (end <= 0)
                static_cast<Connection*>(self)->m_watched = outputOf(info);
        };
        return await(pa_context_get_sink_info_by_name(m_context, kDefaultSink, store, this)) && m_watched;
    }

private:
    static std::optional<Output> outputOf(const pa_sink_info* info)
    {
        return info ? std::optional(Output{info->index, info->sample_spec}) : std::nullopt;
    }

    static void onStateChanged(pa_context* context, void* data)
    {
        auto* self = static_cast<Connection*>(data);
        if (self->m_handler && pa_context_get_state(context) == PA_CONTEXT_FAILED)
            self->m_handler(OutputChange::ServerShutdown);
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    // Most events are about volume or the default input, so look at the output itself to see what changed.
    static void onEvent(pa_context* context, pa_subscription_event_type_t, uint32_t, void* self)
    {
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
        if (now.has_value() != before.has_value() || (now && now->index != before->index))
            self->m_handler(OutputChange::Replaced);
        else if (now && !pa_sample_spec_equal(&now->format, &before->format))
            self->m_handler(OutputChange::FormatChanged);
    }

    bool isReady() const { return pa_context_get_state(m_context) == PA_CONTEXT_READY; }

    /// After this, the operation's callback has run or never will.
    bool await(pa_operation* operation)
    {
        if (!operation)
            return false;
        const auto wake = [](pa_operation*, void* loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
        };
        pa_operation_set_state_callback(operation, wake, m_loop);
        waitUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });

        const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return done;
    }

    void waitUntil(const std::function<bool()>& condition)
    {
        m_timedOut = false;
        const auto expire = [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
            auto* self = static_cast<Connection*>(data);
            self->m_timedOut = true;
            pa_threaded_mainloop_signal(self->m_loop, 0);
        };
        pa_time_event* timer
            = pa_context_rttime_new(m_context, pa_rtclock_now() + kReplyTimeout.count(), expire, this);
        while (!condition() && !m_timedOut && !isCancelled())
            pa_threaded_mainloop_wait(m_loop);
        pa_threaded_mainloop_get_api(m_loop)->time_free(timer);
    }

    bool isCancelled() const { return m_cancellation && m_cancellation->isCancelled(); }

    const std::shared_ptr<SoundCancellation> m_cancellation;
    pa_threaded_mainloop* const m_loop;
    pa_context* const m_context;
    ChangeHandler m_handler;
    std::optional<Output> m_watched;
    bool m_timedOut = false;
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

QString SoundServer::lastError() const
{
    return m_connection->lastError();
}

std::optional<SoundServer::DefaultDevices> SoundServer::defaultDevices()
{
    return isConnected() ? m_connection->defaultDevices() : std::nullopt;
}

bool SoundServer::subscribe(ChangeHandler handler)
{
    return isConnected() && m_connection->subscribe(std::move(handler));
}

bool SoundServer::watchDefaultOutput()
{
    return isConnected() && m_connection->watchDefaultOutput();
}

} // namespace platform
