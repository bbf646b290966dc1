#include "device/session/device_window_control.h"

#include "core/app_signals.h"
#include "device/session/shared_config.h"
#include "device/session/worker_host.h"
#include "media/video_decoder.h"
#include "media/video_render_player_widget.h"
#include "platform/desktop/foreground.h"
#include "ui/device_window/os_form.h"

#include <QCursor>

#include <utility>

using namespace Qt::Literals;

using Worker = TarnixTransferWorker;

DeviceWindowControl::DeviceWindowControl(QSharedPointer<ConfigManager> config, WorkerHost& worker)
    : m_config(std::move(config))
    , m_worker(worker)
{
    connect(worker.worker(), &Worker::initializeVideoViewRequested, this,
            &DeviceWindowControl::initializeVideoViewForTransfer);
    connect(worker.worker(), &Worker::transferStartFailed, this, [this] {
        if (m_page)
            m_page->showStartFailure();
    });
    connect(&AppSignals::instance(), &AppSignals::noticeHide, this, &DeviceWindowControl::stopOsForm);
}

DeviceWindowControl::~DeviceWindowControl()
{
    releaseOsForm();
}

os_form* DeviceWindowControl::page() const
{
    return m_page;
}

void DeviceWindowControl::initOsForm(AuthFlow* flow)
{
    if (!m_page) {
        m_page = createWithConfig<os_form>(m_config);
        // Where the user works with the application: the main window's screen, or else the pointer's.
        const QRect mainWindow = AppSignals::instance().mainWindowArea();
        m_page->openOn(mainWindow.isEmpty() ? QCursor::pos() : mainWindow.center());
        connect(m_page, &os_form::signalFormClose, this, &DeviceWindowControl::closedByUser);
        connect(m_page, &os_form::signalAuthPageReady, this, &DeviceWindowControl::passwordRequested);
        connect(m_page, &os_form::retryStartRequested, this, &DeviceWindowControl::startTransfer);
        connectToWorker();
    }
    m_page->setAuthFlow(flow);
}

template <typename Signal, typename Slot>
void DeviceWindowControl::forwardToWorker(Signal signal, Slot slot)
{
    connect(m_page, signal, m_worker.worker(), slot, Qt::QueuedConnection);
}

void DeviceWindowControl::connectToWorker()
{
    if (m_worker.isShuttingDown())
        return;
    m_screenInput = m_page->videoRenderPlayerWidget()->decoder()->connectInput(m_worker.worker(),
                                                                               &Worker::screenFrameReady);
    forwardToWorker(&os_form::signalMouseEvent, &Worker::onMouseEvent);
    forwardToWorker(&os_form::requestScreenRotateAngle, &Worker::onScreenRotateRequested);
    forwardToWorker(&os_form::triggerShoutDown, &Worker::shutdownDevice);
    forwardToWorker(&os_form::triggerReboot, &Worker::rebootDevice);
    forwardToWorker(&os_form::osPageFocusState, &Worker::onOsPageFocusChanged);
    forwardToWorker(&os_form::notificationEnabledChanged, &Worker::setNotificationEnabled);

    connect(m_page, &os_form::signalKeyboardEvent, this,
            [this](int key, char state, const uint8_t* pressedTime) {
                if (pressedTime) {
                    m_worker.post(
                        &Worker::onKeyboardEvent, key, state,
                        QByteArray(reinterpret_cast<const char*>(pressedTime), Worker::kPressedTimeSize));
                }
            });
}

void DeviceWindowControl::startTransfer()
{
    const TransferChooser chooser = [page = m_page](const TransferChoice& choice) {
        QFileDialog::Options options = QFileDialog::DontResolveSymlinks;
        options.setFlag(QFileDialog::ShowDirsOnly, choice.wantsFolder);
        return page ? page->getTransferSelectPath(options, choice.filter, choice.isExport) : QStringList();
    };
    m_worker.post(&Worker::startTransfer, chooser);
}

void DeviceWindowControl::initializeVideoViewForTransfer()
{
    QString failure;
    try {
        if (m_page)
            m_page->resetVideoStream();
        else
            failure = u"OS form is null"_s;
    } catch (const std::exception& error) {
        failure = u"initialize video view failed: %1"_s.arg(error.what());
    }
    m_worker.post(&Worker::continueAfterVideoViewInitialization, failure.isEmpty(), failure);
}

void DeviceWindowControl::expectUser()
{
    m_userExpected = true;
}

void DeviceWindowControl::showAuthPage()
{
    if (m_page)
        m_page->showAuthPage();
    presentPage();
}

void DeviceWindowControl::showSplashPage(bool normalBoot)
{
    if (m_page)
        m_page->showSplashPage(normalBoot);
    presentPage();
}

void DeviceWindowControl::showVideoPage()
{
    if (!m_page)
        return;
    m_page->showVideoPage();
    presentPage();
    if (m_savedChatWidth > 0)
        m_page->dockChatWidget(std::exchange(m_savedChatWidth, 0));
}

void DeviceWindowControl::presentPage()
{
    if (!m_page)
        return;
    if (std::exchange(m_userExpected, false))
        m_page->showWindow();
    else
        m_page->showUnasked();
}

void DeviceWindowControl::showWindow()
{
    m_userExpected = false;
    if (m_page)
        m_page->showWindow();
}

void DeviceWindowControl::activateOsForm()
{
    if (!m_page)
        return;
    m_page->setWindowState(m_page->windowState() & ~Qt::WindowMinimized); // full screen stays
    m_page->setVisible(true);
    platform::bringToFront(m_page);
    m_page->update();
}

void DeviceWindowControl::confirmPowerAction(PowerAction action)
{
    showWindow();
    if (m_page)
        m_page->displayConfirmDialog(static_cast<int>(action));
}

void DeviceWindowControl::setCaptureProtection(bool protect)
{
    if (m_page)
        m_page->onScreenshotSettings(protect);
}

void DeviceWindowControl::stopOsForm()
{
    m_userExpected = false;
    if (m_page)
        m_page->closeOsPage();
}

void DeviceWindowControl::stopOsFormForHostPowerEvent()
{
    if (m_page)
        m_page->stopScreenRecording(true);
    stopOsForm();
}

void DeviceWindowControl::rememberDockedChat(bool wanted)
{
    m_savedChatWidth = wanted && m_page ? m_page->dockedChatWidth() : 0;
}

void DeviceWindowControl::releaseOsForm()
{
    m_userExpected = false;
    os_form* page = std::exchange(m_page, nullptr);
    if (!page)
        return;
    disconnect(m_screenInput);
    page->disconnect(this);
    if (page->closeForDisconnect())
        page->deleteLater();
    else
        connect(page, &os_form::signalDeviceDisconnectCloseReady, page, &QObject::deleteLater);
}
