#include "ui/device_window/os_form.h"

#include "core/app_signals.h"
#include "core/config_manager.h"
#include "core/language_manager.h"
#include "media/video_render_player_widget.h"
#include "platform/desktop/capture_protection.h"
#include "platform/desktop/foreground.h"
#include "ui/device_window/agent_overlays.h"
#include "ui/device_window/auth_page.h"
#include "ui/device_window/chat_dock.h"
#include "ui/device_window/frm_key_board.h"
#include "ui/device_window/full_screen_mode.h"
#include "ui/device_window/os_form_ui.h"
#include "ui/device_window/screen_placement.h"
#include "ui/device_window/start_failure_page.h"
#include "ui/device_window/transfer_path_chooser.h"
#include "ui/device_window/window_controls.h"
#include "ui/device_window/window_frame.h"
#include "ui/device_window/window_geometry.h"
#include "ui/device_window/window_input.h"
#include "ui/device_window/window_pages.h"
#include "ui/device_window/window_popups.h"
#include "ui/device_window/window_questions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace {

constexpr int kMaxShownNameLength = 10;
constexpr QColor kBackground(0xF5, 0xF5, 0xF5);
// How long a window manager may take to minimise the window before the user is told that it did not.
constexpr auto kMinimisingTime = std::chrono::seconds(1);

QString shortened(const QString& name)
{
    const std::u32string characters = name.toStdU32String(); // never half a surrogate pair
    if (characters.size() <= kMaxShownNameLength)
        return name;
    return QString::fromUcs4(characters.data(), kMaxShownNameLength) + "...";
}

} // namespace

os_form::os_form(ConfigManager* config, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_config(config)
    , m_ui(std::make_unique<OsFormUi>(this))
    , m_geometry(std::make_unique<WindowGeometry>(*m_ui))
    , m_frame(std::make_unique<WindowFrame>(*m_ui, *m_geometry))
    , m_placement(std::make_unique<ScreenPlacement>(*m_ui, *m_geometry, *m_frame))
    , m_popups(std::make_unique<WindowPopups>(*m_ui, *config))
    , m_controls(std::make_unique<WindowControls>(*m_ui, *config))
    , m_questions(std::make_unique<WindowQuestions>(this, *config))
    , m_input(std::make_unique<WindowInput>(*m_ui, *m_geometry, *m_frame))
    , m_pages(std::make_unique<WindowPages>(*m_ui, *m_geometry))
    , m_fullScreen(std::make_unique<FullScreenMode>(*m_ui, *m_geometry))
    , m_transferChooser(std::make_unique<TransferPathChooser>(this, *config))
    , m_chatDock(std::make_unique<ChatDock>(*m_ui, *m_geometry, *m_frame, *config))
    , m_overlays(std::make_unique<AgentOverlays>(*m_ui, *m_geometry, m_chatDock->chat()))
{
    setAttribute(Qt::WA_QuitOnClose, false);
    connectDeviceButtons();
    connectWindowButtons();
    connectDialogs();
    connectInput();
    connectPages();
    connectAgent();
    followSettings();
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this, &os_form::retranslateUI);
}

os_form::~os_form()
{
    emit signalCloseTransientDialogs();
    m_overlays->reset();
    m_ui->player->disconnect(this); // it outlives the collaborators
}

VideoRenderPlayerWidget* os_form::videoRenderPlayerWidget() const
{
    return m_ui->player;
}

void os_form::setAuthFlow(AuthFlow* flow)
{
    m_ui->authPage->setAuthFlow(flow);
}

void os_form::openOn(QPoint point)
{
    m_geometry->openOn(point);
}

void os_form::showAuthPage()
{
    m_pages->showAuthPage();
}

void os_form::showSplashPage(bool normalBoot)
{
    m_pages->showSplashPage(normalBoot);
}

void os_form::showVideoPage()
{
    m_pages->showVideoPage();
}

void os_form::showStartFailure()
{
    m_pages->showStartFailurePage();
}

void os_form::resetVideoStream()
{
    m_ui->player->prepareForNewStream();
}

void os_form::stopScreenRecording(bool synchronous)
{
    if (synchronous)
        m_ui->player->stopScreenRecordingSynchronously();
    else
        m_ui->player->stopScreenRecording();
    m_controls->setRecording(false);
}

void os_form::closeOsPage(int)
{
    prepareToClose();
    m_pages->stopWaitingForFirstFrame();
    hide();
    m_ui->player->resetPlayback();
}

bool os_form::closeForDisconnect()
{
    stopScreenRecording(true);
    const bool chatClosed = m_chatDock->closeSafely();
    closeOsPage();
    return chatClosed;
}

bool os_form::isChatDocked() const
{
    return m_chatDock->isChatDocked();
}

int os_form::dockedChatWidth() const
{
    return m_chatDock->dockedChatWidth();
}

void os_form::dockChatWidget(int width)
{
    m_chatDock->dockChatWidget(width);
}

bool os_form::isInputBlocked() const
{
    return m_input->isBlocked();
}

void os_form::sendMouseEvent(QPointF playerPoint, bool down, bool move)
{
    m_input->sendMouseEvent(playerPoint, down, move);
}

bool os_form::sendKeyEvent(int sendKey, char sendKeyState, uint8_t* pressedTime)
{
    return m_input->sendKeyEvent(sendKey, sendKeyState, pressedTime);
}

void os_form::showWindow()
{
    const bool wasHidden = !isVisible();
    // Not showNormal(), which would also take the window out of full screen.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    platform::bringToFront(this); // asked for in another program too, such as a notification
    if (wasHidden)
        setNotificationEnabled(false);
    m_pages->bridgeWindowShowing();
}

void os_form::showUnasked()
{
    const QWidget* active = QApplication::activeWindow();
    const bool typedElsewhere = active ? active != this : platform::anotherProgramHasTheKeyboard();
    if (!typedElsewhere) {
        showWindow();
        return;
    }
    if (!isMinimized()) {
        const bool wasHidden = !isVisible();
        platform::showWithoutActivating(this);
        if (wasHidden)
            setNotificationEnabled(false);
        m_pages->bridgeWindowShowing();
    }
    platform::askForAttention(this);
}

void os_form::displayConfirmDialog(int confirmType)
{
    m_questions->askToPowerOff(confirmType != 0);
}

void os_form::fullScreenDisplay()
{
    m_frame->endDrag();
    m_popups->hideAll();
    m_input->keyboard().clearPressedKeys();
    m_fullScreen->enter();
    m_frame->layOutBorder();
}

void os_form::recoverDisplay()
{
    m_input->keyboard().clearPressedKeys();
    m_fullScreen->leave();
    m_frame->layOutBorder();
}

void os_form::switchFullScreenDisplay()
{
    if (m_geometry->isFullScreen())
        recoverDisplay();
    else
        fullScreenDisplay();
}

void os_form::setRotateAngle(int angle)
{
    m_geometry->setRotateAngle(angle);
}

void os_form::onScreenshotSettings(bool bIsScreenshot)
{
    if (const std::error_code error = platform::setCaptureProtection(windowHandle(), bIsScreenshot))
        qInfo() << "Unable to set screen recording protection, error code:" << error.value();
    else if (bIsScreenshot)
        qInfo() << "This window will turn black in the screen recording.";
}

void os_form::setNotificationEnabled(bool enabled)
{
    if (std::exchange(m_notificationEnabled, enabled) != enabled)
        emit notificationEnabledChanged(enabled);
}

void os_form::setDevicePageClosed(bool closed)
{
    m_devicePageClosed = closed;
}

QStringList os_form::getTransferSelectPath(QFileDialog::Options options, const QString& filter, bool isExport)
{
    QStringList paths;
    const auto type
        = QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection;
    QMetaObject::invokeMethod(
        this, [&] { paths = m_transferChooser->choose(options, filter, isExport); }, type);
    return paths;
}

void os_form::retranslateUI()
{
    m_pages->bridgeRetranslation();
    m_controls->retranslateUI();
}

void os_form::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), kBackground);
}

void os_form::closeEvent(QCloseEvent* event)
{
    prepareToClose();
    hide();
    stopScreenRecording(false);
    setNotificationEnabled(true);
    event->accept();
}

void os_form::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    const bool windowManagerEndedFullScreen = event->type() == QEvent::WindowStateChange
                                              && event->spontaneous() && isVisible() && !isMinimized()
                                              && !isFullScreen() && m_geometry->isFullScreen();
    if (windowManagerEndedFullScreen)
        recoverDisplay();

    if (event->type() == QEvent::ActivationChange)
        onActivationChanged();
    else if (event->type() == QEvent::WindowStateChange)
        onWindowStateChanged(static_cast<QWindowStateChangeEvent*>(event)->oldState());
}

template <typename Action>
void os_form::onClick(QPushButton* button, Action action)
{
    connect(button, &QPushButton::clicked, this, action);
}

void os_form::connectDeviceButtons()
{
    FrmKeyBoard* keyboard = &m_input->keyboard();
    for (const auto& navigation : {m_ui->menuNavigation, m_ui->sidebarNavigation}) {
        onClick(navigation.back, [keyboard] { keyboard->sendVirtualKey(FrmKeyBoard::Back); });
        onClick(navigation.home, [keyboard] { keyboard->sendVirtualKey(FrmKeyBoard::Home); });
        onClick(navigation.recentTasks, [keyboard] { keyboard->sendVirtualKey(FrmKeyBoard::RecentTasks); });
    }
    onClick(m_ui->powerButton, [this] { m_questions->askToPowerOff(false); });
    onClick(m_ui->rebootButton, [this] { m_questions->askToPowerOff(true); });
    onClick(m_ui->micButton, [this] { m_questions->toggleMicrophone(); });
    onClick(m_ui->audioButton, [this] { m_config->setMuteState(!m_config->getMuteState()); });
    onClick(m_ui->clipboardButton, [this] { m_config->setClipboardState(!m_config->getClipboardState()); });
    onClick(m_ui->screenCaptureButton, &os_form::sigScreenshot);
    onClick(m_ui->screenRecordButton, &os_form::sigScreenRecording);
}

void os_form::connectWindowButtons()
{
    onClick(m_ui->fullScreenButton, &os_form::fullScreenDisplay);
    onClick(m_ui->miniButton, &QWidget::showMinimized);
    onClick(m_ui->maxButton, [this] { m_geometry->toggleMaximized(); });
    onClick(m_ui->closeButton, [this] { m_questions->askToClose(); });
    onClick(m_ui->sidebarShowButton, [this] { setSidebarVisible(true); });
    onClick(m_ui->sidebarHideButton, [this] { setSidebarVisible(false); });
    connect(m_geometry.get(), &WindowGeometry::maximizedChanged, m_controls.get(),
            &WindowControls::setMaximized);
}

void os_form::connectDialogs()
{
    connect(m_questions.get(), &WindowQuestions::powerOffConfirmed, this, &os_form::powerOff);
    connect(m_questions.get(), &WindowQuestions::closeConfirmed, this, &os_form::closeByButton);
    connect(m_popups.get(), &WindowPopups::requestScreenRotateAngle, this,
            &os_form::requestScreenRotateAngle);

    connect(this, &os_form::signalCloseTransientDialogs, m_questions.get(), &WindowQuestions::withdrawn);
    connect(this, &os_form::signalCloseTransientDialogs, m_popups.get(), &WindowPopups::closeDialogs);
    connect(this, &os_form::signalCloseTransientDialogs, m_transferChooser.get(),
            &TransferPathChooser::cancel);
}

void os_form::connectInput()
{
    connect(m_input.get(), &WindowInput::touched, this, &os_form::signalMouseEvent);
    connect(m_input.get(), &WindowInput::keyed, this, &os_form::signalKeyboardEvent);
    connect(&m_input->keyboard(), &FrmKeyBoard::PressedShortcutKey, this, &os_form::switchFullScreenDisplay);
}

void os_form::connectPages()
{
    VideoRenderPlayerWidget* player = m_ui->player;
    connect(m_ui->authPage, &AuthPage::signalAuthPageReady, this, &os_form::signalAuthPageReady);
    connect(m_ui->startFailurePage, &StartFailurePage::retryRequested, this, [this] {
        m_pages->showVideoPage();
        emit retryStartRequested();
    });
    connect(m_pages.get(), &WindowPages::deviceControlsAvailable, m_controls.get(),
            &WindowControls::setControlBtnsEnableState);
    connect(this, &os_form::sigScreenshot, player, &VideoRenderPlayerWidget::onScreenshot);
    connect(this, &os_form::sigScreenRecording, player, &VideoRenderPlayerWidget::onScreenRecording);
    connect(player, &VideoRenderPlayerWidget::sigUpdateScreenRecordState, m_controls.get(),
            &WindowControls::setRecording);
    connect(m_frame.get(), &WindowFrame::dragStarted, m_geometry.get(), &WindowGeometry::onUserDrag);
    connect(player, &VideoRenderPlayerWidget::aspectRatioChanged, this, [this] {
        if (!m_geometry->isMaximized() && !m_frame->isResizing())
            m_geometry->fitToHeight(height());
    });
}

void os_form::connectAgent()
{
    ChatDock* dock = m_chatDock.get();
    AgentOverlays* overlays = m_overlays.get();
    connect(dock, &ChatDock::windowWanted, this, &os_form::showWindow);
    connect(dock, &ChatDock::safelyClosed, this, &os_form::signalDeviceDisconnectCloseReady);
    connect(dock, &ChatDock::dismissed, overlays, &AgentOverlays::reset);
    connect(m_placement.get(), &ScreenPlacement::placed, dock, &ChatDock::followScreenChange);

    connect(overlays, &AgentOverlays::inputBlockedChanged, m_config, &ConfigManager::setTarnVaneInputBlocked);
    connect(m_placement.get(), &ScreenPlacement::relaidOut, overlays, &AgentOverlays::place);
    connect(m_input.get(), &WindowInput::userActivity, overlays, &AgentOverlays::noteUserActivity);
    connect(m_frame.get(), &WindowFrame::dragStarted, overlays, [this] {
        if (!m_frame->isResizing())
            m_overlays->suspend();
    });
    connect(m_frame.get(), &WindowFrame::dragFinished, overlays, &AgentOverlays::bringBack);
    connect(m_frame.get(), &WindowFrame::dragFinished, overlays, &AgentOverlays::placeWhenSettled);
}

void os_form::followSettings()
{
    showDeviceName(m_config->getDeviceName());
    onScreenshotSettings(m_config->getScreenshotState());
    setExitKeys(m_config->getExitFullScreenKeys());

    connect(m_config, &ConfigManager::DeviceNameChanged, this, &os_form::showDeviceName);
    connect(m_config, &ConfigManager::RotateAngleChanged, this, &os_form::setRotateAngle);
    connect(m_config, &ConfigManager::ExitFullScreenKeysChanged, this, &os_form::setExitKeys);
    connect(m_config, &ConfigManager::OsTransferStartChanged, this,
            [this](bool started) { setDevicePageClosed(!started); });
    connect(m_config, &ConfigManager::TarnVaneInputBlockedChanged, this, [this](bool blocked) {
        m_input->setBlocked(blocked);
        m_controls->setInputBlocked(blocked);
    });
    // A new window has no agent task yet, whatever the device's last window left behind.
    m_config->setTarnVaneInputBlocked(false);
}

void os_form::setExitKeys(const QSet<TarnixKey>& keys)
{
    m_input->keyboard().setBindKeys(keys);
    m_fullScreen->setExitKeys(keys);
}

void os_form::showDeviceName(const QString& name)
{
    setWindowTitle(name);
    m_ui->nameLabel->setText(shortened(name));
}

void os_form::setSidebarVisible(bool visible)
{
    m_ui->setSidebarVisible(visible);
    m_geometry->fitToHeight(height());
}

void os_form::powerOff(bool reboot)
{
    stopScreenRecording(true);
    m_ui->player->resetPlayback();
    if (reboot)
        emit triggerReboot();
    else
        emit triggerShoutDown();
}

void os_form::closeByButton(bool endSession)
{
    if (endSession) {
        stopScreenRecording(true);
        closeOsPage();
        emit signalFormClose();
    } else if (AppSignals::instance().isTrayAvailable()) {
        hide();
        stopScreenRecording(true);
        setNotificationEnabled(true);
    } else {
        // Without a tray the window stays within reach in the task bar, as the question said.
        showMinimized();
        QTimer::singleShot(kMinimisingTime, this, [this] {
            // Some window managers, as Xwayland's on some compositors, keep the window where it was.
            if (!isMinimized() || !windowHandle() || !windowHandle()->isExposed())
                return;
            setWindowState(windowState() & ~Qt::WindowMinimized);
            m_popups->sayNotMinimised();
        });
    }
}

void os_form::prepareToClose()
{
    emit signalCloseTransientDialogs();
    m_geometry->rememberPortraitSize();
    m_chatDock->close();
}

void os_form::onActivationChanged()
{
    const bool active = isActiveWindow();
    if (!active)
        m_input->keyboard().releaseAllKeys();
    if (!m_transferChooser->isOpen() && !isInputBlocked())
        emit osPageFocusState(active);
}

void os_form::onWindowStateChanged(Qt::WindowStates oldState)
{
    if (isMinimized()) {
        setNotificationEnabled(true);
    } else if (oldState.testFlag(Qt::WindowMinimized)) {
        setNotificationEnabled(false);
        m_ui->requestFreshFrame();
    }
}
