#include "device/session/tarnix_device.h"

#include "core/config_manager.h"
#include "device/security/auth_flow.h"
#include "device/session/auth_flow_host.h"
#include "device/session/device_dialogs.h"
#include "device/session/device_window_control.h"
#include "device/session/shared_config.h"
#include "device/session/worker_host.h"
#include "ui/device_setup/dev_config_form.h"
#include "ui/device_window/os_form.h"

#include <QDebug>

#include <utility>

using namespace Qt::Literals;

namespace {

constexpr std::chrono::milliseconds kBootTimeout{180000};
constexpr std::chrono::milliseconds kUpdateBootTimeout{300000};

} // namespace

QString defaultDeviceName(const QString& sku)
{
    constexpr qsizetype kAgentDigit = 6;
    const bool hasAgent = sku.startsWith("KR01"_L1) && sku.mid(kAgentDigit, 1) == u'1';
    return hasAgent ? u"TarnVane"_s : u"Tarnix"_s;
}

TarnixDevice::TarnixDevice(const QString& serialNumber, bool bound)
    : m_serialNumber(serialNumber)
    , m_config(QSharedPointer<ConfigManager>::create(serialNumber))
    , m_worker(std::make_unique<WorkerHost>(serialNumber, config()))
    , m_window(std::make_unique<DeviceWindowControl>(m_config, *m_worker))
    , m_dialogs(std::make_unique<DeviceDialogs>())
    , m_bound(bound)
{
    m_bootTimer.setObjectName("bootTimer");
    m_bootTimer.setSingleShot(true);
    connect(&m_bootTimer, &QTimer::timeout, this, [this] {
        abandonBoot();
        updateDeviceState();
    });
    connect(config(), &ConfigManager::ScreenshotStateChanged, m_window.get(),
            &DeviceWindowControl::setCaptureProtection);
    connectCollaborators();
}

TarnixDevice::TarnixDevice(const QSharedPointer<UsbIo>& usbIo)
    : TarnixDevice(usbIo->serial(), false)
{
    qInfo().noquote() << u"New TarnixDev {DevType:%1}"_s.arg(usbIo->kindName());
    m_config->setSN(usbIo->getSN());
    m_config->setSKU(usbIo->getSKU());
    m_config->setDeviceName(defaultDeviceName(usbIo->getSKU()));
    m_normalBoot = usbIo->isNormalBoot();
    connectDevice(usbIo, true);
}

TarnixDevice::TarnixDevice(const QString& serialNumber)
    : TarnixDevice(serialNumber, true)
{
    updateDeviceState();
}

TarnixDevice::~TarnixDevice()
{
    disconnectDevice(false);
    if (m_configForm)
        m_configForm->deleteLater();
}

DevConfigForm* TarnixDevice::configForm()
{
    if (m_configForm)
        return m_configForm;
    m_configForm = createWithConfig<DevConfigForm>(m_config);
    connect(m_configForm, &DevConfigForm::signalFactoryReset, this, &TarnixDevice::factoryReset,
            Qt::QueuedConnection);
    connect(m_configForm, &DevConfigForm::signalDelDevice, this, &TarnixDevice::deleteDevice,
            Qt::QueuedConnection);

    const auto followState = [form = m_configForm.data()](int state) {
        form->setDeviceConnectState(state != deviceState::kOffline);
    };
    followState(m_config->getDeviceState());
    connect(config(), &ConfigManager::DeviceStateChanged, m_configForm, followState);
    return m_configForm;
}

void TarnixDevice::connectCollaborators()
{
    connect(m_window.get(), &DeviceWindowControl::closedByUser, this, &TarnixDevice::stopOsTransfer);
    connect(m_window.get(), &DeviceWindowControl::passwordRequested, this, [this] {
        if (m_authInProgress && isOsFormHidden())
            displayOsForm();
    });

    connect(m_worker.get(), &WorkerHost::finished, this, &TarnixDevice::shutdownFinished);
    const TarnixTransferWorker* worker = m_worker->worker();
    connect(worker, &TarnixTransferWorker::notificationRemoved, this,
            &TarnixDevice::removeDeviceNotification);
    connect(worker, &TarnixTransferWorker::notificationReceived, this,
            [this](const Tarnix::Notification& received) {
                emit displayDeviceNotification({received, devicePage(), m_config->getDeviceName()});
            });
}

bool TarnixDevice::isOsTransferStarted() const
{
    return m_config->isOsTransferStart();
}

int TarnixDevice::currentDeviceState() const
{
    if (!m_usbIo)
        return deviceState::kOffline;
    return m_bound ? deviceState::kBound : deviceState::kUnbound;
}

void TarnixDevice::updateDeviceState()
{
    m_config->setDeviceState(currentDeviceState());
}

os_form* TarnixDevice::devicePage() const
{
    return m_window->page();
}

bool TarnixDevice::isOsFormHidden() const
{
    return !devicePage() || devicePage()->isHidden();
}

QSharedPointer<SlirpHandle> TarnixDevice::slirpManager() const
{
    return m_worker->exports().network;
}

QSharedPointer<IPersistLogService> TarnixDevice::persistLogService() const
{
    return m_worker->exports().persistLogService();
}

void TarnixDevice::connectDevice(const QSharedPointer<UsbIo>& usbIo, bool quiet)
{
    disconnectDevice(false); // the removal of the previous link may not have been reported yet
    m_usbIo = usbIo;
    qInfo().noquote() << u"Tarnix connect {DevType:%1}"_s.arg(usbIo->kindName());
    createAuthFlow();
    updateDeviceState();
    m_resetInProgress = false;
    m_resetSettledNoticeShown = false;

    if (devType() == DeviceKind::MassStorage)
        connectMassStorage();
    else if (devType() == DeviceKind::OsMode)
        connectOsMode(quiet);
}

void TarnixDevice::createAuthFlow()
{
    m_auth = std::make_unique<AuthFlowHost>(m_usbIo, config());
    const AuthFlow* flow = m_auth->flow().data();
    connect(flow, &AuthFlow::signalHostBindComplete, this, &TarnixDevice::onBindDeviceComplete);
    connect(flow, &AuthFlow::signalStartDeviceBoot, this, &TarnixDevice::onDeviceStartBoot);
    connect(flow, &AuthFlow::factoryResetSettled, this, &TarnixDevice::onFactoryResetSettled);
    connect(m_auth.get(), &AuthFlowHost::hostCheckFinished, this, &TarnixDevice::onHostCheckFinished);
}

void TarnixDevice::connectMassStorage()
{
    if (booting()) // its system did not come up
        abandonBoot();
    m_config->setNormalShutdownState(m_usbIo->isNormalShutdown());
    m_normalBoot = m_usbIo->isNormalBoot();
}

void TarnixDevice::connectOsMode(bool quiet)
{
    m_worker->post(&TarnixTransferWorker::configureTransfer, m_usbIo, m_config->getRecordState());
    m_worker->post(&TarnixTransferWorker::startBackgroundServices);
    if (quiet)
        return;

    m_usbIo->setSN(m_config->getSN());
    m_usbIo->setSKU(m_config->getSKU());
    m_bootTimer.stop();
    startOsTransfer();
}

void TarnixDevice::disconnectDevice(bool hostSuspend)
{
    if (!m_usbIo)
        return;
    qInfo().noquote() << u"Tarnix disconnect {DevType:%1}"_s.arg(m_usbIo->kindName());
    m_window->rememberDockedChat(hostSuspend);

    if (devType() == DeviceKind::OsMode) {
        if (hostSuspend && !m_worker->call(&TarnixTransferWorker::prepareForDeviceDisconnect))
            qWarning() << "Failed to prepare USB transfer for host suspend";
        m_worker->post(&TarnixTransferWorker::stopBackgroundServices);
        m_worker->post(&TarnixTransferWorker::destroyTransfer);
    }
    // A booting stick is only changing its mode: the splash page and the card stay as they are.
    if (devType() == DeviceKind::OsMode || !booting())
        m_window->releaseOsForm();

    m_dialogs->dismissFactoryResetQuestion();
    m_auth.reset();
    m_authInProgress = false;
    m_screenWanted = false;
    m_usbIo.reset();
    if (!booting())
        updateDeviceState();
}

void TarnixDevice::doWork()
{
    if (!m_usbIo) {
        if (booting())
            m_window->showWindow();
        return;
    }
    m_window->expectUser(); // the page may come only once the stick has answered
    if (m_authInProgress) {
        displayOsForm();
    } else if (devType() == DeviceKind::MassStorage) {
        authenticate();
    } else if (devType() == DeviceKind::OsMode) {
        qInfo() << "TarnixDev: Start Recv Loop";
        if (isOsTransferStarted() && devicePage())
            m_window->showWindow();
        else
            startOsTransfer();
    }
}

void TarnixDevice::authenticate()
{
    if (!m_auth) {
        qWarning() << "TarnixDev: auth flow is null when doWork";
        return;
    }
    qInfo() << "TarnixDev: Do Auth Flow";
    const auto self = sharedFromThis();
    const QPointer connection(m_auth.get());
    const QSharedPointer<AuthFlow> flow = m_auth->flow();

    initOsForm();
    m_authInProgress = true;
    const bool wasBound = m_bound = flow->checkBound();
    const bool continues = flow->startAuthFlow();

    if (!connection) {
        if (continues)
            qInfo() << "auth flow complete but device disconnected, wait for reconnect";
        return;
    }
    if (!continues)
        m_authInProgress = false;
    else if (!wasBound)
        displayOsForm();
    updateDeviceState();
}

void TarnixDevice::onBindDeviceComplete()
{
    m_bound = true;
    updateDeviceState();
    emit signalDeviceBound(m_serialNumber);
}

void TarnixDevice::onDeviceStartBoot()
{
    if (!m_auth) // the news crossed the stick's removal
        return;
    m_authInProgress = false;
    if (m_auth->flow()->deviceState() == StickStateNew)
        m_normalBoot = true;
    m_bootTimer.start(m_normalBoot ? kBootTimeout : kUpdateBootTimeout);
    displayOsForm();
}

void TarnixDevice::abandonBoot()
{
    m_bootTimer.stop();
    m_window->releaseOsForm();
}

void TarnixDevice::startOsTransfer()
{
    if (!m_bound) {
        refuseUnboundDevice();
        return;
    }
    if (!m_auth || devType() != DeviceKind::OsMode)
        return;

    // Any stick can claim a serial. Only the bound one may have the screen session, with which
    // come the host's folder, clipboard, camera, microphone and network.
    m_screenWanted = !m_auth->isHostAccepted();
    if (m_screenWanted) {
        m_auth->checkHost(m_worker->secureExchange());
        return;
    }
    initOsForm();
    m_window->startTransfer();
    displayOsForm();
}

void TarnixDevice::onHostCheckFinished(bool accepted)
{
    if (!std::exchange(m_screenWanted, false))
        return;
    if (accepted) {
        startOsTransfer();
        return;
    }
    stopOsForm();
    if (!m_auth->flow()->isBound()) {
        refuseUnboundDevice();
        return;
    }
    qCritical() << "start Device os transfer error : device did not pass the binding check";
    if (!m_usbIo->isInvalidated()) // the user needs no notice of having pulled it
        m_dialogs->showUnreachableNotice();
}

void TarnixDevice::refuseUnboundDevice()
{
    qCritical() << "start Device os transfer error : device is not bound";
    if (!std::exchange(m_resetSettledNoticeShown, false)) // which says so already
        m_dialogs->showUnboundNotice();
}

bool TarnixDevice::verifyDeviceBound()
{
    if (!m_auth) {
        qWarning() << "TarnixDev: auth flow is null when checking device bound state";
        return false;
    }
    const QSharedPointer<AuthFlow> flow = m_auth->flow();
    if (devType() == DeviceKind::OsMode)
        m_bound = flow->osCheckBound(m_worker->secureExchange()) || flow->isBound(); // silence is no refusal
    else
        m_bound = flow->checkBound();
    if (!m_bound)
        m_dialogs->showUnboundNotice();
    return m_bound;
}

void TarnixDevice::stopOsTransfer()
{
    m_screenWanted = false;
    m_config->setOsTransferStart(false);
    m_worker->post(&TarnixTransferWorker::stopTransfer);
}

void TarnixDevice::initOsForm()
{
    m_window->initOsForm(m_auth ? m_auth->flow().data() : nullptr);
}

void TarnixDevice::displayOsForm()
{
    if (m_authInProgress)
        m_window->showAuthPage();
    else if (booting())
        m_window->showSplashPage(m_normalBoot);
    else
        m_window->showVideoPage();
}

void TarnixDevice::stopOsForm()
{
    m_window->stopOsForm();
}

void TarnixDevice::stopOsFormForHostPowerEvent()
{
    m_screenWanted = false;
    m_window->stopOsFormForHostPowerEvent();
}

void TarnixDevice::activateOsForm()
{
    m_window->activateOsForm();
}

void TarnixDevice::receviceShutDownSignals()
{
    if (isOsTransferStarted())
        m_window->confirmPowerAction(DeviceWindowControl::PowerAction::ShutDown);
}

void TarnixDevice::receviceRebootSignals()
{
    if (isOsTransferStarted())
        m_window->confirmPowerAction(DeviceWindowControl::PowerAction::Reboot);
}

void TarnixDevice::notifyHostAudioOutputInvalidated()
{
    m_worker->post(&TarnixTransferWorker::onHostAudioOutputInvalidated);
}

void TarnixDevice::openDeviceConfigPage()
{
    emit displayDeviceConfigPage(configForm());
}

void TarnixDevice::beginShutdown()
{
    m_dialogs->dismissAll();
    m_auth.reset();
    m_worker->beginShutdown();
}
