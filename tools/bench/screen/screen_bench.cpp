// Plays a 1080x1520 stream at 60 frames a second through the player widget, and through the least that could
// show it: one loop that decodes, converts and paints. The two take turns, so that they share the machine's
// moods.

#include "media/video_decoder.h"
#include "media/video_render_player_widget.h"
#include "media/video_render_widget.h"
#include "support/bench.h"
#include "support/media/bare_player.h"
#include "support/media/test_video.h"

#include <QEventLoop>
#include <QPainter>
#include <QTest>

#include <ctime>
#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Stream = std::vector<QSharedPointer<bytes>>;

constexpr int kFrameCount = 240;
constexpr int kRounds = 3;
constexpr auto kFrameInterval = 16'667us;
constexpr auto kSettleTime = 200ms;
constexpr QSize kWindowSize(640, 900);

struct Measurement {
    std::vector<double> latenciesMs;
    double cpuSeconds = 0;
};

/// The first picture also opens the decoder, which is no part of playing.
Clock::duration intervalBefore(const QSharedPointer<bytes>& packet, const Stream& stream)
{
    // Compares pointers, not contents. Only the second packet waits 200 ms instead of 16.667 ms,
    // so a slow first picture does not hold up those behind it.
    return packet == stream[1] ? kSettleTime : kFrameInterval;
}

double cpuSeconds()
{
    // Processor time of the whole process, all threads together, so work on another thread counts
    // too.
    return double(std::clock()) / CLOCKS_PER_SEC;
}

/// A page of text that scrolls behind the picture's number.
Stream encodeStream()
{
    ScreenEncoder encoder;
    Stream stream;
    for (int number = 0; number < kFrameCount; ++number) {
        QImage picture = testPicture(number);
        QPainter painter(&picture);
        // Leaves the band from y 680 to 839 as testPicture() drew it, so that the text cannot
        // cover the number.
        painter.setClipRegion(QRegion(picture.rect()) - QRect(0, 680, 1080, 160));
        painter.setFont(QFont(QString(), 24));
        // Sixty lines last to the end: in picture 239 the last one is at 60 * 59 - 8 * 239 = 1628,
        // still below the picture's 1520 rows.
        for (int line = 0; line < 60; ++line)
            painter.drawText(40, 60 * line - 8 * number,
                             QString("%1  The quick brown fox jumps over the lazy dog").arg(line));
        painter.end();
        stream.push_back(encoder.encode(picture));
    }
    return stream;
}

class MeasuredBarePlayer : public BarePlayer {
public:
    void play(const Stream& stream, Measurement& result)
    {
        Clock::time_point due = Clock::now();
        for (const QSharedPointer<bytes>& data : stream) {
            // The deadline advances by the interval, not from the time of waking, so a late packet
            // does not shift the rest; after an overrun the next one goes out at once.
            std::this_thread::sleep_until(due += intervalBefore(data, stream));
            result.latenciesMs.push_back(1000 * secondsTaken([&] { present(*data); }));
        }
    }
};

class MeasuredPlayer : public VideoRenderPlayerWidget {
public:
    void play(const Stream& stream, Measurement& result)
    {
        prepareForNewStream();
        m_painted.clear();
        std::vector<Clock::time_point> received;
        QEventLoop loop;
        // Packets come from a thread of their own while this thread runs the event loop that
        // paints them.
        std::jthread reader([&] {
            Clock::time_point due = Clock::now();
            for (const QSharedPointer<bytes>& data : stream) {
                std::this_thread::sleep_until(due += intervalBefore(data, stream));
                // Pushed once per packet in stream order, so the index is the picture's number.
                received.push_back(Clock::now());
                decoder()->onH264FrameReady(data, kScreenDataOffset);
            }
            // Gives the last pictures time to be painted before the loop ends.
            std::this_thread::sleep_for(kSettleTime);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit);
        });
        loop.exec();
        // After this no other thread touches `received`, which the loop below reads.
        reader.join();

        for (const auto& [number, painted] : m_painted) {
            // A picture that was never painted has no entry and adds no sample. The range check
            // keeps other numbers from indexing outside `received`.
            if (number >= 0 && number < kFrameCount)
                result.latenciesMs.push_back(
                    std::chrono::duration<double, std::milli>(painted - received[number]).count());
        }
    }

protected:
    // A window's update request paints and flushes it, children included.
    bool event(QEvent* event) override
    {
        const bool handled = VideoRenderPlayerWidget::event(event);
        // The time is taken after the base class has handled the event, so the painting is
        // included. emplace() keeps the first time if the same picture is painted again.
        if (event->type() == QEvent::UpdateRequest)
            m_painted.emplace(pictureNumber(static_cast<VideoRenderWidget*>(renderWidget())->currentImage()),
                              Clock::now());
        return handled;
    }

private:
    std::map<int, Clock::time_point> m_painted;
};

template <typename Player>
void measure(const Stream& stream, Measurement& result)
{
    Player player;
    player.resize(kWindowSize);
    player.show();
    if (!QTest::qWaitForWindowExposed(&player))
        qFatal("the window did not appear");
    // Opening the window is left out of the processor time.
    const double before = cpuSeconds();
    player.play(stream, result);
    result.cpuSeconds += cpuSeconds() - before;
}

} // namespace

int runBench()
{
    av_log_set_level(AV_LOG_QUIET);
    const Stream stream = encodeStream();
    Measurement bare, player;
    for (int round = 0; round < kRounds; ++round) {
        measure<MeasuredBarePlayer>(stream, bare);
        measure<MeasuredPlayer>(stream, player);
    }

    printFigure("screen_latency_ms", median(player.latenciesMs));
    printFigure("screen_latency_vs_bare", median(player.latenciesMs) / median(bare.latenciesMs));
    printFigure("screen_cpu_ms_per_frame", 1000 * player.cpuSeconds / (kRounds * kFrameCount));
    printFigure("screen_cpu_vs_bare", player.cpuSeconds / bare.cpuSeconds);
    // Out of 3 * 240 = 720 pictures: 684 painted ones give 0.95.
    printFigure("screen_frames_shown", double(player.latenciesMs.size()) / (kRounds * kFrameCount));
    return 0;
}
