// The test plays a window manager that takes its time: it holds each window that the program asks to map,
// and maps it when the test says, after the program may have hidden it again.

#include "platform/desktop/x11.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::x11::owned;

class SlowWindowManager {
public:
    SlowWindowManager()
        : m_connection(xcb_connect(nullptr, nullptr), &xcb_disconnect)
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
        const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        const auto error
            = owned(xcb_request_check(connection(), xcb_change_window_attributes_checked(
                                                        connection(), m_root, XCB_CW_EVENT_MASK, &events)));
        m_running = !error;
    }

    xcb_connection_t* connection() const { return m_connection.get(); }
    /// False where another window manager runs.
    bool running() const { return m_running; }

    bool askedToMap(xcb_window_t window) { return seen(XCB_MAP_REQUEST, window); }
    bool sawUnmapped(xcb_window_t window) { return seen(XCB_UNMAP_NOTIFY, window); }

    void map(xcb_window_t window)
    {
        xcb_map_window(connection(), window);
        xcb_flush(connection());
    }

    bool isMapped(xcb_window_t window) const
    {
        const auto attributes = owned(xcb_get_window_attributes_reply(
            connection(), xcb_get_window_attributes(connection(), window), nullptr));
        return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    }

private:
    /// Whether an event of the type about the window has come, sent by the server itself.
    bool seen(uint8_t type, xcb_window_t window)
    {
        while (const auto event = owned(xcb_poll_for_event(connection()))) {
            if (event->response_type == XCB_MAP_REQUEST)
                m_events.emplace_back(XCB_MAP_REQUEST,
                                      reinterpret_cast<const xcb_map_request_event_t*>(event.get())->window);
            else if (event->response_type == XCB_UNMAP_NOTIFY) // synthetic ones have the top bit set
                m_events.emplace_back(XCB_UNMAP_NOTIFY,
                                      reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get())->window);
        }
        return std::ranges::find(m_events, std::pair{type, window}) != m_events.end();
    }

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    bool m_running = false;
    std::vector<std::pair<uint8_t, xcb_window_t>> m_events;
};

/// Waits until the program's own requests have reached the server.
void syncProgram()
{
    xcb_connection_t* connection = platform::x11::connection();
    owned(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

class HiddenWindows : public testing::TestWithParam<Qt::WindowFlags> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(manager.running()) << "another window manager runs";
        window.resize(200, 100);
        window.show();
        id = static_cast<xcb_window_t>(window.winId());
        ASSERT_TRUE(waitUntil([&] { return manager.askedToMap(id); }));
    }

    SlowWindowManager manager;
    QWidget window{nullptr, GetParam()}; // shown, and held by the manager
    xcb_window_t id = XCB_WINDOW_NONE;
};

TEST_P(HiddenWindows, AWindowThatTheManagerMapsAfterItWasHiddenIsTakenDownAgain)
{
    window.hide();
    syncProgram();
    ASSERT_FALSE(manager.isMapped(id));

    manager.map(id);
    EXPECT_TRUE(waitUntil([&] { return manager.sawUnmapped(id) && !manager.isMapped(id); }))
        << "the hidden window stays on the screen";
    EXPECT_FALSE(window.isVisible());
    // The program hears of the mapping before it hears of its own unmapping.
    EXPECT_TRUE(waitUntil([&] { return !window.windowHandle()->isExposed(); }));
}

TEST_P(HiddenWindows, AWindowShownAgainBeforeTheManagerMapsItStays)
{
    window.hide();
    window.show();
    syncProgram();

    manager.map(id);
    EXPECT_TRUE(waitUntil([&] { return window.windowHandle()->isExposed(); }));
    EXPECT_TRUE(manager.isMapped(id));
    EXPECT_TRUE(window.isVisible());
}

std::string kindName(const testing::TestParamInfo<Qt::WindowFlags>& info)
{
    constexpr std::array names{"Window", "FramelessTool", "Dialog"};
    return names.at(info.index);
}

INSTANTIATE_TEST_SUITE_P(EachKind, HiddenWindows,
                         testing::Values(Qt::Window, Qt::Tool | Qt::FramelessWindowHint, Qt::Dialog),
                         kindName);

} // namespace
