/*
 * Plays sound from a `QIODevice`, or records it to one, through a stream of the sound server.
 * `open` connects and finds the device, `start` creates the stream at a format that the device
 * supports, and both block until the server answers. From then on the library's thread posts
 * queued calls: `move`, which fills or empties the server's buffer on the owner's thread, and
 * `onLost`, which closes the stream and emits `lost`. The loop's lock guards the library's objects
 * between the two threads, and atomic flags keep the queued calls from piling up.
 */
#include "platform/audio/sound_stream.h"

#include "platform/audio/loop_lock.h"
#include "platform/audio/server_wait.h"
#include "platform/audio/sound_cancellation.h"

#include <QIODevice>

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>

namespace platform {

namespace {

using namespace std::chrono_literals;

// The longest that the server may stay silent while it is waited for. A slow server answers each step of a
// connection in time, however many steps there are; one that is stopped or hangs does not.
constexpr std::chrono::microseconds kSilenceTimeout = 3s;
constexpr pa_usec_t kLongestCapturedHold = 1'000'000; // recorded sound beyond this is the server's to drop
constexpr qsizetype kMostCapturedPerMove = 64 * 1024; // the rest follows on the next turn of the event loop
constexpr char kStreamName[] = "Tarnix";
constexpr uint32_t kServersChoice = uint32_t(-1);

constexpr std::pair<QAudioFormat::SampleFormat, pa_sample_format_t> kSampleFormats[] = {
    {QAudioFormat::UInt8, PA_SAMPLE_U8},
    {QAudioFormat::Int16, PA_SAMPLE_S16NE},
    {QAudioFormat::Int32, PA_SAMPLE_S32NE},
    {QAudioFormat::Float, PA_SAMPLE_FLOAT32NE},
};

// A sample format outside the table stays PA_SAMPLE_INVALID, which `start` refuses. The channel
// count is cut to eight bits, so 258 channels would turn into 2; `start` therefore checks the
// uncut format with `supports` as well.
pa_sample_spec specOf(const QAudioFormat& format)
{
    pa_sample_spec spec{PA_SAMPLE_INVALID, uint32_t(format.sampleRate()), uint8_t(format.channelCount())};
    for (const auto& [ours, servers] : kSampleFormats) {
        if (ours == format.sampleFormat())
            spec.format = servers;
    }
    return spec;
}

/// A device that runs at a format that has no match here is offered floating point.
QAudioFormat formatOf(const pa_sample_spec& spec)
{
    QAudioFormat format;
    format.setSampleRate(int(spec.rate));
    format.setChannelCount(spec.channels);
    // Stays in place when the loop finds no match: a device at packed 24 bits, 48000 Hz and 2
    // channels is offered as Float at 48000 Hz and 2 channels.
    format.setSampleFormat(QAudioFormat::Float);
    for (const auto& [ours, servers] : kSampleFormats) {
        if (servers == spec.format)
            format.setSampleFormat(ours);
    }
    return format;
}

// A template because sinks and sources have separate info structs with the same field names. The
// limits are the library's own, not the device's, as the server converts between the stream's
// format and the device's.
template <typename Info>
SoundDevice deviceOf(const Info& info)
{
    SoundDevice device;
    device.name = info.name;
    device.description = QString::fromUtf8(info.description);
    device.preferredFormat = formatOf(info.sample_spec);
    device.minimumSampleRate = 1;
    device.maximumSampleRate = int(PA_RATE_MAX);
    device.minimumChannelCount = 1;
    device.maximumChannelCount = int(PA_CHANNELS_MAX);
    for (const auto& [ours, servers] : kSampleFormats)
        device.supportedSampleFormats.append(ours);
    return device;
}

bool isOver(pa_context_state_t state)
{
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

bool isOver(pa_stream_state_t state)
{
    return state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
}

} // namespace

bool SoundDevice::supports(const QAudioFormat& format) const
{
    return format.isValid() && supportedSampleFormats.contains(format.sampleFormat())
           && format.sampleRate() >= minimumSampleRate && format.sampleRate() <= maximumSampleRate
           && format.channelCount() >= minimumChannelCount && format.channelCount() <= maximumChannelCount;
}

/// The library calls back on its own thread with the loop's lock held; that lock guards the library's objects
/// and the device. The owner's thread is told to move sound by a queued call, one at a time.
class SoundStream::Connection {
public:
    Connection(Direction direction, std::shared_ptr<SoundCancellation> cancellation, SoundStream* owner)
        : m_direction(direction)
        , m_cancellation(std::move(cancellation))
        , m_owner(owner)
    {
    }

    ~Connection() { close(); }

    Q_DISABLE_COPY_MOVE(Connection)

    bool open(const QByteArray& deviceName)
    {
        if (!connectToServer())
            return false;
        const LoopLock lock(m_loop);
        // Failure ends the wait as well as readiness, and the state then tells the two apart;
        // silence or a cancellation makes the wait itself fail.
        const bool answered = waitUntil([this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (!answered)
            return failWaiting();
        if (pa_context_get_state(m_context) != PA_CONTEXT_READY)
            return fail(SoundFailure::NoServer, serverError());
        return findDevice(deviceName);
    }

    bool start(const QAudioFormat& format, qsizetype bufferBytes)
    {
        if (!m_device)
            return fail(SoundFailure::Refused, QStringLiteral("not open"));
        const pa_sample_spec spec = specOf(format);
        if (!m_device->supports(format) || !pa_sample_spec_valid(&spec))
            return fail(SoundFailure::Refused, QStringLiteral("format not supported"));

        const LoopLock lock(m_loop);
        m_stream = pa_stream_new(m_context, kStreamName, &spec, nullptr);
        if (!m_stream)
            return failOnServer();
        pa_stream_set_state_callback(m_stream, onStreamState, this);
        if (!connectStream(spec, bufferBytes))
            return failOnServer();
        if (!waitUntil([this] { return pa_stream_get_state(m_stream) != PA_STREAM_CREATING; }))
            return failWaiting();
        if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
            return failOnServer();
        // Up to here a failure is told by the return value; from now on `postLoss` passes it to
        // the owner.
        m_started = true;
        return true;
    }

    /// Leaves the server. After this no callback runs and nothing more is posted to the owner.
    void close()
    {
        // Nothing was connected, or an earlier call has cleaned up; `takeLoss`, `stop` and the
        // destructor may thus call this one after another.
        if (!m_loop)
            return;
        if (m_cancellation)
            m_cancellation->remove(m_loop);
        // Joins the library's thread, so the loop's lock must not be held here; afterwards the
        // objects below belong to this thread alone.
        pa_threaded_mainloop_stop(m_loop);
        if (m_stream) {
            // Leaving ends the stream and the context, which the callbacks would report as a loss,
            // `m_started` being still set.
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_write_callback(m_stream, nullptr, nullptr);
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(std::exchange(m_stream, nullptr));
        }
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(std::exchange(m_context, nullptr));
        }
        pa_threaded_mainloop_free(std::exchange(m_loop, nullptr));
        m_started = false;
    }

    /// Fills what the server has room for, as far as `io` has sound. Owner's thread.
    void write(QIODevice& io)
    {
        // Cleared before the room is looked at, so that a request that arrives from now on posts
        // another move. Cleared at the end, it could swallow a request that came after the last
        // look.
        m_movePosted = false;
        if (!m_loop)
            return;
        const LoopLock lock(m_loop);
        if (!isStreaming())
            return;
        const size_t frameBytes = pa_frame_size(pa_stream_get_sample_spec(m_stream));
        for (;;) {
            size_t room = pa_stream_writable_size(m_stream);
            void* data = nullptr;
            // An error shows as the largest `size_t`; less than one frame of room ends the move
            // until the server asks again.
            if (room == size_t(-1) || room < frameBytes || pa_stream_begin_write(m_stream, &data, &room) < 0
                || !data)
                return;
            // Rounded after the call above, which may have changed `room` to the size of its
            // buffer: with 4-byte frames, 4098 becomes 4096.
            room -= room % frameBytes;
            const qint64 count = room == 0 ? 0 : io.read(static_cast<char*>(data), qint64(room));
            if (count <= 0) {
                // The buffer from `pa_stream_begin_write` has to be given back when nothing is
                // written. The next request or `readyRead` starts a new move.
                pa_stream_cancel_write(m_stream);
                return;
            }
            // The server takes whole frames only.
            const size_t whole = (size_t(count) + frameBytes - 1) / frameBytes * frameBytes;
            // If `io` stops in mid-frame, zero bytes fill it up: 4094 bytes read with 4-byte
            // frames give `whole` = 4097 / 4 * 4 = 4096, so 2 are added. This stays within the
            // buffer, as `room` is a multiple of the frame size.
            std::memset(static_cast<char*>(data) + count, 0, whole - size_t(count));
            if (pa_stream_write(m_stream, data, whole, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
        }
    }

    /// Hands what the server recorded to `io`. Owner's thread.
    void read(QIODevice& io)
    {
        m_movePosted = false;
        if (!m_loop)
            return;
        QByteArray recorded;
        {
            // The lock covers the copying only; `io` is written to after its release, so that a
            // slow `io` does not hold up the library's thread.
            const LoopLock lock(m_loop);
            if (!isStreaming())
                return;
            const void* data = nullptr;
            size_t size = 0;
            // The size is tested before each fragment, so the last one may go past the limit:
            // after 60 KiB a fragment of 8 KiB is still taken, which makes 68 KiB. A size of 0
            // means an empty buffer, and then there is nothing to drop.
            while (recorded.size() < kMostCapturedPerMove && pa_stream_peek(m_stream, &data, &size) == 0
                   && size > 0) {
                if (data)
                    recorded.append(static_cast<const char*>(data), qsizetype(size));
                else // a hole: the server lost that much
                    recorded.append(qsizetype(size), '\0');
                pa_stream_drop(m_stream);
            }
            // The server calls again for new sound, not for what was left here, so the rest needs
            // its own move.
            if (pa_stream_readable_size(m_stream) > 0)
                postMove();
        }
        if (!recorded.isEmpty())
            io.write(recorded);
    }

    /// Why the stream did not open or start, or why it stopped.
    QString errorString() const { return describe(m_failure, m_error); }
    SoundFailure failure() const { return m_failure; }

    void takeLoss()
    {
        fail(SoundFailure::Lost, {});
        close();
    }

    const std::optional<SoundDevice>& device() const { return m_device; }

private:
    bool connectToServer()
    {
        if (isCancelled())
            return fail(SoundFailure::GivenUp, {});
        m_loop = pa_threaded_mainloop_new();
        // A cancellation that came between the check above and this line does not wake this loop,
        // but `ServerWait::until` tests the flag before it sleeps.
        if (m_loop && m_cancellation)
            m_cancellation->add(m_loop);
        m_context = m_loop ? pa_context_new(pa_threaded_mainloop_get_api(m_loop), kStreamName) : nullptr;
        if (!m_context)
            return fail(SoundFailure::Refused, pa_strerror(PA_ERR_INTERNAL));
        pa_context_set_state_callback(m_context, onContextState, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
            || pa_threaded_mainloop_start(m_loop) < 0)
            return fail(SoundFailure::NoServer, serverError());
        return true;
    }

    /// With the loop's lock held.
    bool findDevice(const QByteArray& name)
    {
        const bool playback = m_direction == Direction::Playback;
        const QByteArray wanted
            = !name.isEmpty() ? name : QByteArray(playback ? "@DEFAULT_SINK@" : "@DEFAULT_SOURCE@");
        pa_operation* query = playback ? pa_context_get_sink_info_by_name(m_context, wanted.constData(),
                                                                          onDevice<pa_sink_info>, this)
                                       : pa_context_get_source_info_by_name(m_context, wanted.constData(),
                                                                            onDevice<pa_source_info>, this);
        if (!query)
            return failOnServer();
        const auto wake = [](pa_operation*, void* data) { static_cast<Connection*>(data)->heard(); };
        pa_operation_set_state_callback(query, wake, this);
        const bool answered
            = waitUntil([query] { return pa_operation_get_state(query) != PA_OPERATION_RUNNING; });
        // After a timeout the query may still be running; cancelling keeps `onDevice` from setting
        // a device for a call that has already failed.
        pa_operation_cancel(query);
        pa_operation_unref(query);
        if (m_device)
            return true;
        if (!answered)
            return failWaiting();
        if (pa_context_get_state(m_context) != PA_CONTEXT_READY)
            return fail(SoundFailure::NoServer, serverError());
        return fail(SoundFailure::NoDevice, name.isEmpty() ? QStringLiteral("no default audio device")
                                                           : "no audio device " + QString::fromUtf8(name));
    }

    bool connectStream(const pa_sample_spec& spec, qsizetype bufferBytes)
    {
        const auto bytes = uint32_t(bufferBytes);
        // Has the server count the device's own buffer into the requested latency, where it can.
        const auto flags = PA_STREAM_ADJUST_LATENCY;
        if (m_direction == Direction::Playback) {
            // The server asks for no more than it holds, so that this is all the sound ahead of the speakers.
            const pa_buffer_attr playing{bytes, bytes, kServersChoice, kServersChoice, kServersChoice};
            pa_stream_set_write_callback(m_stream, onMoreWanted, this);
            return pa_stream_connect_playback(m_stream, m_device->name.constData(), &playing, flags, nullptr,
                                              nullptr)
                   == 0;
        }
        // One second of sound: 48000 Hz with 2 channels of Int16 gives 48000 * 4 = 192000 bytes.
        const auto held = uint32_t(pa_usec_to_bytes(kLongestCapturedHold, &spec));
        // For recording, the first and last fields matter: how much the server may hold, and how
        // large the pieces are that it sends, so `bytes` sets the delay.
        const pa_buffer_attr recording{held, kServersChoice, kServersChoice, kServersChoice, bytes};
        pa_stream_set_read_callback(m_stream, onMoreWanted, this);
        return pa_stream_connect_record(m_stream, m_device->name.constData(), &recording, flags) == 0;
    }

    /// With the loop's lock held.
    bool isStreaming() const
    {
        return m_started && m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY;
    }

    template <typename Info>
    static void onDevice(pa_context*, const Info* info, int end, void* data)
    {
        auto* self = static_cast<Connection*>(data);
        // The answer ends with a call that has no info; it must leave the device found before it
        // in place.
        if (end == 0 && info)
            self->m_device = deviceOf(*info);
        self->heard();
    }

    static void onContextState(pa_context* context, void* data)
    {
        auto* self = static_cast<Connection*>(data);
        if (isOver(pa_context_get_state(context)))
            self->postLoss();
        self->heard();
    }

    static void onStreamState(pa_stream* stream, void* data)
    {
        auto* self = static_cast<Connection*>(data);
        if (isOver(pa_stream_get_state(stream)))
            self->postLoss();
        self->heard();
    }

    static void onMoreWanted(pa_stream*, size_t, void* data) { static_cast<Connection*>(data)->postMove(); }

    void postMove()
    {
        // Requests that come while the flag is set add no further call, as the queued move looks
        // at the room or the recorded sound afresh.
        if (!m_movePosted.exchange(true))
            QMetaObject::invokeMethod(
                m_owner, [owner = m_owner] { owner->move(); }, Qt::QueuedConnection);
    }

    void postLoss()
    {
        // A server that goes ends both the context and the stream, so both state callbacks may get
        // here; the flag lets one loss through. Ends during `open` and `start` are left to their
        // return values.
        if (m_started && !m_lossPosted.exchange(true))
            QMetaObject::invokeMethod(
                m_owner, [owner = m_owner] { owner->onLost(); }, Qt::QueuedConnection);
    }

    /// False when the server stayed silent for too long first, or the wait was given up.
    bool waitUntil(const std::function<bool()>& condition)
    {
        return m_wait.until(m_loop, m_context, m_cancellation.get(), condition);
    }

    void heard() { m_wait.heard(m_loop); }

    bool isCancelled() const { return m_cancellation && m_cancellation->isCancelled(); }

    QString serverError() const
    {
        return pa_strerror(m_context ? pa_context_errno(m_context) : PA_ERR_INTERNAL);
    }

    bool fail(SoundFailure failure, const QString& detail)
    {
        m_failure = failure;
        m_error = detail;
        return false;
    }

    /// For a wait that ended without its answer.
    bool failWaiting() { return fail(isCancelled() ? SoundFailure::GivenUp : SoundFailure::NoAnswer, {}); }

    /// For a request that the server refused, or could not take as it went.
    bool failOnServer()
    {
        const bool gone = pa_context_get_state(m_context) != PA_CONTEXT_READY;
        return fail(gone ? SoundFailure::NoServer : SoundFailure::Refused, serverError());
    }

    const Direction m_direction;
    const std::shared_ptr<SoundCancellation> m_cancellation;
    SoundStream* const m_owner;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::optional<SoundDevice> m_device;
    ServerWait m_wait{kSilenceTimeout};
    bool m_started = false; ///< READY once; a later end is a loss
    std::atomic_bool m_movePosted = false;
    std::atomic_bool m_lossPosted = false;
    SoundFailure m_failure = SoundFailure::None; // owner's thread
    QString m_error;                             // owner's thread
};

SoundStream::SoundStream(Direction direction, std::shared_ptr<SoundCancellation> cancellation,
                         QObject* parent)
    : QObject(parent)
    , m_connection(std::make_unique<Connection>(direction, std::move(cancellation), this))
    , m_direction(direction)
{
}

SoundStream::~SoundStream()
{
    stop();
}

bool SoundStream::open(const QByteArray& deviceName)
{
    return m_connection->open(deviceName);
}

// Valid only after an `open` that succeeded; without a device the optional is empty and must not
// be read.
const SoundDevice& SoundStream::device() const
{
    return *m_connection->device();
}

bool SoundStream::start(const QAudioFormat& format, QIODevice* io, qsizetype bufferBytes)
{
    if (!io || !m_connection->start(format, bufferBytes))
        return false;
    m_io = io;
    m_running = true;
    if (m_direction == Direction::Playback) {
        // A playback that has found nothing to play waits for this.
        connect(m_io, &QIODevice::readyRead, this, &SoundStream::move);
    }
    move();
    return true;
}

void SoundStream::stop()
{
    // Moves and losses queued before this may still arrive, and `m_running` then makes them do
    // nothing.
    m_connection->close();
    if (m_io)
        disconnect(std::exchange(m_io, nullptr), nullptr, this, nullptr);
    m_running = false;
}

bool SoundStream::isRunning() const
{
    return m_running;
}

QString SoundStream::errorString() const
{
    return m_connection->errorString();
}

SoundFailure SoundStream::failure() const
{
    return m_connection->failure();
}

// Runs for the first fill, for `readyRead` and for the calls queued by `postMove`, so it may come
// after `stop`.
void SoundStream::move()
{
    if (!m_running)
        return;
    if (m_direction == Direction::Playback)
        m_connection->write(*m_io);
    else
        m_connection->read(*m_io);
}

void SoundStream::onLost()
{
    if (!m_running)
        return;
    // `takeLoss` notes the reason, and its `close` leaves nothing for the one in `stop`. The
    // signal comes last, so a slot finds the stream stopped and the reason in place.
    m_connection->takeLoss();
    stop();
    emit lost();
}

} // namespace platform
