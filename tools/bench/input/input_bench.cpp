// In the whole program: the time from a real click until the stick's answering picture is on the X screen,
// less the stick's own encoding time, over the time that it takes just to decode and paint a picture.

#include "support/bench.h"
#include "support/media/bare_player.h"
#include "support/program/main_road.h"
#include "support/security/stick_security.h"
#include "support/support.h"

#include <QDeadlineTimer>
#include <QTest>

#include <thread>
#include <xcb/xtest.h>

namespace {

constexpr int kClicks = 60;
constexpr auto kPause = 100ms; // between a user's actions
constexpr auto kLookInterval = 200us;

/// A mouse and a pair of eyes that start no process, which would take longer than what is measured.
class Observer {
public:
    void moveTo(QPoint point) const { fake(XCB_MOTION_NOTIFY, 0, point); }
    void press() const { fake(XCB_BUTTON_PRESS, XCB_BUTTON_INDEX_1); }
    void release() const { fake(XCB_BUTTON_RELEASE, XCB_BUTTON_INDEX_1); }

    /// The stick marks a touch in orange, on a blue screen.
    bool seesTouchAt(QPoint point) const
    {
        const auto request = xcb_get_image(m_x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(point.x()),
                                           int16_t(point.y()), 1, 1, ~0U);
        const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(m_x.get(), request, nullptr), std::free);
        const uint8_t* blueGreenRed = xcb_get_image_data(image.get());
        return blueGreenRed[2] > 200 && blueGreenRed[0] < 120;
    }

private:
    void fake(uint8_t type, uint8_t detail, QPoint point = {}) const
    {
        xcb_test_fake_input(m_x.get(), type, detail, XCB_CURRENT_TIME, m_root, int16_t(point.x()),
                            int16_t(point.y()), 0);
        xcb_flush(m_x.get());
    }

    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> m_x{xcb_connect(nullptr, nullptr),
                                                                           xcb_disconnect};
    const xcb_window_t m_root = xcb_setup_roots_iterator(xcb_get_setup(m_x.get())).data->root;
};

double clickToPictureMs(const SimulatedStick& stick, const QRect& screen)
{
    const Observer user;
    std::vector<double> samples;
    for (int click = 0; click < kClicks; ++click) {
        const QPoint spot = screen.center() + QPoint(click % 2 == 0 ? -100 : 100, 0);
        user.moveTo(spot);
        std::this_thread::sleep_for(kPause);
        const double seconds = secondsTaken([&] {
            user.press();
            for (const QDeadlineTimer deadline(kPatience); !user.seesTouchAt(spot);) {
                if (deadline.hasExpired())
                    qFatal("the click brought no picture");
                std::this_thread::sleep_for(kLookInterval);
            }
        });
        samples.push_back(1000 * seconds - stick.control("screen")["encodingMs"].toDouble());
        user.release();
    }
    return median(samples);
}

double decodeAndPaintMs(QSize size)
{
    BarePlayer player;
    player.resize(size);
    player.show();
    if (!QTest::qWaitForWindowExposed(&player))
        qFatal("the window did not appear");

    ScreenEncoder encoder;
    std::vector<double> samples;
    for (int number = 0; number < kClicks; ++number) {
        const QSharedPointer<bytes> packet = encoder.encode(testPicture(number));
        std::this_thread::sleep_for(kPause);
        samples.push_back(1000 * secondsTaken([&] { player.present(*packet); }));
    }
    return median(samples);
}

} // namespace

int runBench()
{
    av_log_set_level(AV_LOG_QUIET);
    const SimulatedStick stick({{"mode", "os"}, {"screenTickMs", 0}});
    bindToThisHost(stick);
    const RunningTarnix tarnix;
    enterRunningDevice(tarnix);
    const QRect screen = tarnix.pointAt(kDeviceScreen).area();

    const double whole = clickToPictureMs(stick, screen);
    const double bare = decodeAndPaintMs(screen.size());
    printFigure("input_to_picture_ms", whole);
    printFigure("input_to_picture_vs_bare", whole / bare);
    return 0;
}
