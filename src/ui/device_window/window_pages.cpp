/*
 * Switches the stacked widget of a device window from page to page and quiets the player while the
 * window is shown or laid out anew. Each page change goes through showPage, which clears the wait
 * for a first frame, so showVideoPage sets that wait afterwards. The two bridge methods stop the
 * picture and resume it from a timer.
 */
#include "ui/device_window/window_pages.h"

#include "media/video_render_player_widget.h"
#include "ui/device_window/auth_page.h"
#include "ui/device_window/os_form_ui.h"
#include "ui/device_window/splash_page.h"
#include "ui/device_window/start_failure_page.h"
#include "ui/device_window/window_geometry.h"

#include <QStackedWidget>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

constexpr auto kShowSettleTime = 180ms;
constexpr auto kRetranslationSettleTime = 80ms;
constexpr QSize kRoomForKeypadOrSplash(426, 600); // in the shape of the picture

} // namespace

WindowPages::WindowPages(OsFormUi& ui, WindowGeometry& geometry)
    : m_ui(ui)
    , m_geometry(geometry)
{
    connect(ui.player, &VideoRenderPlayerWidget::firstFrameRendered, this,
            &WindowPages::onFirstFrameRendered);
}

void WindowPages::showAuthPage()
{
    showPage(m_ui.authPage);
}

void WindowPages::showSplashPage(bool normalBoot)
{
    m_ui.splashPage->setBootMode(normalBoot);
    m_ui.splashPage->startLoading();
    showPage(m_ui.splashPage);
    m_ui.player->resetPlayback();
}

void WindowPages::showVideoPage()
{
    m_ui.splashPage->stopLoading();
    showPage(m_ui.player);
    m_waitingForFirstFrame = !m_ui.player->hasRenderedFirstFrame();
}

void WindowPages::showStartFailurePage()
{
    m_ui.splashPage->stopLoading();
    showPage(m_ui.startFailurePage);
}

void WindowPages::bridgeWindowShowing()
{
    m_ui.player->setNativeRenderSuspended(true);
    m_ui.requestFreshFrame();
    // A window hidden again within the 180 ms stays suspended until the next call.
    QTimer::singleShot(kShowSettleTime, this, [this] {
        if (!m_ui.window->isVisible())
            return;
        m_ui.player->setNativeRenderSuspended(false);
        m_ui.requestFreshFrame();
    });
}

void WindowPages::bridgeRetranslation()
{
    m_ui.player->setRenderingPaused(true);
    // Only the latest call resumes. With calls at 0 and 50 ms, the timer at 80 ms holds generation
    // 1, finds 2 and does nothing; the one at 130 ms resumes.
    QTimer::singleShot(kRetranslationSettleTime, this, [this, generation = ++m_retranslationGeneration] {
        if (generation != m_retranslationGeneration)
            return;
        m_ui.player->setRenderingPaused(false);
        m_ui.requestFreshFrame();
    });
}

void WindowPages::showPage(QWidget* page)
{
    emit deviceControlsAvailable(page == m_ui.player);
    m_waitingForFirstFrame = false;
    // Set before the fit, so that the height is fitted for the new page.
    m_geometry.setPageRoom(page == m_ui.player ? QSize(0, 0) : kRoomForKeypadOrSplash);
    m_geometry.fitToPreferredHeight();
    m_ui.stackedWidget->setCurrentWidget(page);
}

void WindowPages::onFirstFrameRendered()
{
    // Acts once per wait; a frame that comes after another page was chosen must not bring the
    // player back.
    if (!std::exchange(m_waitingForFirstFrame, false))
        return;
    m_ui.splashPage->stopLoading();
    m_ui.stackedWidget->setCurrentWidget(m_ui.player);
}
