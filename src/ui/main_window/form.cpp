#include "ui/main_window/form.h"

#include "cloud/update_flow.h"
#include "core/app_signals.h"
#include "core/application_info.h"
#include "core/language_manager.h"
#include "device/session/tarnix_device.h"
#include "device/session/tarnix_device_manage.h"
#include "platform/desktop/placed_frame.h"
#include "ui/common/drawing_caches.h"
#include "ui/common/first_paint.h"
#include "ui/common/frameless.h"
#include "ui/common/styling.h"
#include "ui/common/text_tool_tip.h"
#include "ui/common/title_bar.h"
#include "ui/common/web_links.h"
#include "ui/device_setup/dev_config_form.h"
#include "ui/device_window/dismiss_dialog.h"
#include "ui/main_window/device_card.h"
#include "ui/main_window/device_card_container.h"
#include "ui/main_window/device_prompts.h"
#include "ui/main_window/home_page.h"
#include "ui/main_window/host_events.h"
#include "ui/shell/close_policy.h"
#include "ui/shell/config_page.h"
#include "ui/shell/frm_tray.h"
#include "ui/shell/notification_system.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

constexpr QSize kWindowSize{960, 720};
constexpr int kTipTop = 24;
constexpr int kTipFadeInMs = 500;
constexpr int kTipDisplayMs = 3000;
constexpr int kWheelUnitsPerPixel = 5;
// Long enough that a window brought straight back from the tray need not be made anew.
constexpr auto kReleaseAfterHiding = std::chrono::seconds(3);
// How long a window manager may take to minimise the window before the user is told that it did not.
constexpr auto kMinimisingTime = std::chrono::seconds(1);
constexpr auto kFrameCheckInterval = std::chrono::milliseconds(100);
constexpr int kFrameChecks = 30; // then the window manager is taken to have framed and placed the window

QString ownStyleSheet()
{
    QFile file(":/styles/mainFormWhite.css");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

/// Lies over the whole window, as the title bar and the pages paint right up to its edge.
class WindowOutline : public QWidget {
public:
    explicit WindowOutline(QWidget* window)
        : QWidget(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(window->size());
        window->installEventFilter(this);
    }

protected:
    void paintEvent(QPaintEvent*) override { paintCard(this, {.fill = Qt::transparent}); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            resize(static_cast<QWidget*>(watched)->size());
        return false;
    }
};

} // namespace

form::form(QWidget* parent)
    : QWidget(parent)
    , m_deviceManage(TarnixDeviceManage::instance())
    , m_updateFlow(new UpdateFlow(this))
    , m_prompts(std::make_unique<DevicePrompts>(*m_deviceManage, *this))
    , m_hostEvents(std::make_unique<HostEvents>(*m_deviceManage))
{
    buildWindow();
    connectButtons();
    connect(m_updateFlow, &UpdateFlow::tipRequested, this, &form::showTip);
    // Like every request to quit, this one first saves the recordings and shuts the devices down.
    connect(m_updateFlow, &UpdateFlow::updaterStarted, qApp, &QCoreApplication::quit);
    followDevices();
    setUpTray();
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this, &form::retranslateUI);
    retranslateUI();
}

form::~form()
{
    m_hostEvents.reset();
    m_prompts.reset();
    backMainPage();
    m_deviceManage->disconnect();
    TarnixDeviceManage::destroyInstance();
}

void form::buildWindow()
{
    setObjectName("form");
    setWindowTitle(kApplicationName);
    setStyleSheet(ownStyleSheet()); // before the children exist, or they would all be styled twice
    makeFrameless(this);
    // On a screen with less room than the window, the window takes the room and its pages scroll.
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    setFixedSize(kWindowSize.boundedTo(room));
    placeOnScreen();

    m_titleBar = new TitleBar(this);
    m_pages = new QStackedWidget(this);
    m_homePage = new HomePage(m_pages);
    m_tipWidget = new TextToolTip(this);
    m_titleBar->setObjectName("titleBar");
    m_pages->setObjectName("mainPage");
    m_pages->addWidget(m_homePage);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    // The screen may change under the window, so the pages can always scroll.
    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName("mainPageScroller");
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setWidget(m_pages);
    // The window paints the pages' background, as without the scroller.
    m_scroller->viewport()->setAutoFillBackground(false);
    m_pages->setAutoFillBackground(false);
    layout->addWidget(m_scroller);
    new WindowOutline(this);
    keepPagesWhole();
    followScreens();
    // A window manager may frame and place the window a while after it was shown, and not tell Qt of it.
    m_frameCheck.setInterval(kFrameCheckInterval);
    connect(&m_frameCheck, &QTimer::timeout, this, [this] {
        if (++m_frameChecks >= kFrameChecks)
            m_frameCheck.stop();
        fitFrameWhereItLies();
    });
}

void form::followScreens()
{
    // Screens change in bursts, and Qt moves the window off a screen that goes only after telling of it.
    const auto schedule = [this] { QTimer::singleShot(0, this, &form::fitToScreen); };
    const auto follow = [this, schedule](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, schedule);
    };
    for (QScreen* screen : QGuiApplication::screens())
        follow(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [follow, schedule](QScreen* screen) {
        follow(screen);
        schedule();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, schedule);
}

void form::keepPagesWhole()
{
    // In a window lower or narrower than it should be, the pages keep their size, and scroll.
    const bool lower = height() < kWindowSize.height();
    m_pages->setMinimumHeight(lower ? kWindowSize.height() - m_titleBar->sizeHint().height() : 0);
    m_pages->setMinimumWidth(width() < kWindowSize.width() ? kWindowSize.width() : 0);
}

bool form::liesWholeOnTheScreens(const QRect& frame)
{
    QRegion room;
    for (const QScreen* each : QGuiApplication::screens())
        room += each->availableGeometry();
    return QRegion(frame).subtracted(room).isEmpty();
}

std::optional<form::Placement> form::placement() const
{
    // Qt misses both where the window manager tells it neither, as Xwayland's on weston does.
    const std::optional<platform::PlacedFrame> placed = platform::placedFrame(*this);
    if (!placed)
        return Placement{frameGeometry(), frameGeometry().size() - size()};
    const QRect& frame = placed->frame;
    const QRect& own = placed->window;
    const QPoint before = own.topLeft() - frame.topLeft();
    const QPoint after = frame.bottomRight() - own.bottomRight();
    if (before != after || before.x() < 0 || before.y() < 0)
        return std::nullopt; // a frame that the window manager is still making or resizing
    return Placement{frame, frame.size() - own.size()};
}

void form::fitToScreen()
{
    // The window lies whole on the screen that holds it, moved as little as that takes.
    const Placement placed
        = placement().value_or(Placement{frameGeometry(), frameGeometry().size() - size()});
    const QRect frame = placed.frame;
    // One at its full size that lies whole on the screens' free room, across two of them perhaps, stays put.
    if (size() == kWindowSize && liesWholeOnTheScreens(frame))
        return;
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = this->screen(); // where Qt put the window whose screen went
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize margins = placed.margins;
    setFixedSize(kWindowSize.boundedTo(area.size() - margins));
    keepPagesWhole();
    const QSize outer = size() + margins;
    const int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != frame.topLeft())
        move(x, y);
    watchFrame(); // where the window manager does not move it
}

void form::fitFrameWhereItLies()
{
    const std::optional<Placement> placed = placement();
    if (!placed)
        return; // the next check looks again
    const QRect frame = placed->frame;
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // A window manager may put the window partly past the free area, as weston does below its panel, which Qt
    // does not count off the free area, and not move it there after; nor can a frame larger than the free
    // area be wholly seen anywhere. The window then becomes as large as fits from where its frame lies. One
    // that the user has put past an edge stays. Where it is being placed, it is taken to be where the window
    // manager leaves it once seen there twice.
    const bool placedThere = m_frameCheck.isActive() && std::exchange(m_lastSeenFrame, frame) == frame;
    const bool tooLarge = frame.width() > area.width() || frame.height() > area.height();
    if (area.isEmpty() || liesWholeOnTheScreens(frame) || !(placedThere || tooLarge))
        return;
    const QPoint corner(std::clamp(frame.left(), area.left(), area.right()),
                        std::clamp(frame.top(), area.top(), area.bottom()));
    const QPoint end = area.bottomRight() + QPoint(1, 1) - corner;
    const QSize room = QSize(end.x(), end.y()) - placed->margins;
    qInfo() << "the window manager put the main window at" << frame << "beyond" << area << "so it becomes"
            << kWindowSize.boundedTo(room);
    setFixedSize(kWindowSize.boundedTo(room));
    keepPagesWhole();
    watchFrame(); // till its frame is seen at the new size
}

void form::watchFrame()
{
    m_frameChecks = 0;
    m_lastSeenFrame = {};
    m_frameCheck.start();
}

void form::connectButtons()
{
    connect(m_titleBar->backButton, &QPushButton::clicked, this, &form::backMainPage);
    connect(m_titleBar->miniButton, &QPushButton::clicked, this, &form::showMinimized, Qt::QueuedConnection);
    connect(m_titleBar->closeButton, &QPushButton::clicked, this, &form::onCloseButtonClicked,
            Qt::QueuedConnection);
    connect(m_homePage->configButton, &QPushButton::clicked, this, &form::openSettings);
    connect(m_homePage->helpButton, &QPushButton::clicked, this, &form::openDocumentation);
    connect(m_homePage, &HomePage::tipRequested, this, &form::showTip);
}

void form::followDevices()
{
    for (const auto& device : m_deviceManage->devices())
        addDeviceCard(device);
    m_homePage->refresh();

    using Manager = TarnixDeviceManage;
    connect(m_deviceManage, &Manager::signalConnectTarnixDevice, this, &form::onTarnixDeviceConnect);
    connect(m_deviceManage, &Manager::signalDisconnectTarnixDevice, m_homePage, &HomePage::refresh);
    connect(m_deviceManage, &Manager::signalTarnixDeviceDeleted, this, &form::onTarnixDeviceDeleted);
    connect(m_deviceManage, &Manager::signalDeviceWindowLost, this, &form::onDeviceWindowLost);
}

void form::setUpTray()
{
    auto* toasts = new NotificationSystem(this);
    frmTray* tray = frmTray::instance();
    tray->setMainWidget(this);
    tray->setNotificationSystem(toasts);
    // The icon is a window of its own, which the window's first picture need not wait for.
    runAfterFirstPaint(*this, [tray] {
        tray->setTrayIcon(applicationIcon());
        tray->setVisible(true);
    });

    connect(tray, &frmTray::noticeHide, this, &form::hide);
    connect(m_deviceManage, &TarnixDeviceManage::displayDeviceNotification, toasts,
            &NotificationInterface::addNotification);
    connect(m_deviceManage, &TarnixDeviceManage::removeDeviceNotification, toasts,
            &NotificationInterface::removeNotification);
    connect(toasts, &NotificationSystem::addTrayMessage, tray, &frmTray::addTrayMessage);
    connect(toasts, &NotificationSystem::removeTrayMessage, tray, &frmTray::removeTrayMessage);
}

DeviceCard* form::addDeviceCard(const QSharedPointer<TarnixDevice>& device)
{
    auto* card = new DeviceCard(*device->config());
    m_homePage->cardContainer->addCard(card);

    TarnixDevice* target = device.get();
    connect(card->enterButton, &QPushButton::clicked, target, &TarnixDevice::doWork);
    connect(card->addButton, &QPushButton::clicked, target, &TarnixDevice::doWork);
    connect(card->shutdownButton, &QPushButton::clicked, target, &TarnixDevice::receviceShutDownSignals);
    connect(card->rebootButton, &QPushButton::clicked, target, &TarnixDevice::receviceRebootSignals);
    connect(card->moreButton, &QPushButton::clicked, target, &TarnixDevice::openDeviceConfigPage);
    connect(target, &TarnixDevice::displayDeviceConfigPage, this, &form::displayDeviceConfigPage);
    connect(target, &TarnixDevice::signalResetDeviceCardDisplay, this, &form::backMainPage);
    return card;
}

void form::onTarnixDeviceConnect(const QSharedPointer<TarnixDevice>& device)
{
    if (!m_homePage->cardContainer->findCard(device->serialNumber()))
        addDeviceCard(device);
    m_homePage->refresh();
}

void form::onTarnixDeviceDeleted(const QString& serialNumber)
{
    m_homePage->cardContainer->onDeviceDeleted(serialNumber);
    m_homePage->refresh();
    backMainPage();
}

void form::onDeviceWindowLost(const QString& deviceName)
{
    // The card says so where the window is seen; from the tray, the task bar or another workspace, nothing
    // would.
    if (AppSignals::instance().mainWindowArea().isEmpty())
        frmTray::instance()->showNotification(deviceName, tr("设备已拔出，设备窗口已关闭"));
}

void form::backMainPage()
{
    showPage(m_homePage);
}

ConfigPage* form::settingsPage()
{
    if (!m_appSettingsPage) {
        m_appSettingsPage = new ConfigPage(*m_updateFlow, m_pages);
        m_pages->addWidget(m_appSettingsPage);
        connect(m_appSettingsPage, &ConfigPage::showIsLatestTip, this, &form::showTip);
    }
    return m_appSettingsPage;
}

void form::openSettings()
{
    showPage(settingsPage());
    m_appSettingsPage->resetToFirstPage();
}

void form::displayDeviceConfigPage(DevConfigForm* page)
{
    backMainPage();
    m_pages->addWidget(page);
    showPage(page);
    m_deviceSettingsPage = page;
}

void form::showPage(QWidget* page)
{
    // The pages share the scroller, and each opens at its top left rather than where the last was left; so
    // does each tab of a page, as the settings' "About".
    if (page != m_pages->currentWidget())
        scrollToOrigin();
    for (const QStackedWidget* tabs : page->findChildren<QStackedWidget*>())
        connect(tabs, &QStackedWidget::currentChanged, this, &form::scrollToOrigin, Qt::UniqueConnection);
    m_pages->setCurrentWidget(page);
    if (const QPointer<QWidget> borrowed = std::exchange(m_deviceSettingsPage, nullptr)) {
        m_pages->removeWidget(borrowed);
        borrowed->setParent(nullptr);
    }
    updateTitle();
}

void form::scrollToOrigin()
{
    m_scroller->verticalScrollBar()->setValue(0);
    m_scroller->horizontalScrollBar()->setValue(0);
}

void form::updateTitle()
{
    const QWidget* page = m_pages->currentWidget();
    m_titleBar->setBackButtonVisible(page != m_homePage);
    if (page == m_homePage)
        m_titleBar->setTitle(kApplicationName);
    else
        m_titleBar->setTitle(page == m_appSettingsPage ? tr("应用设置") : tr("配置设置"));
}

void form::retranslateUI()
{
    m_homePage->retranslateUI();
    updateTitle();
}

void form::openDocumentation()
{
    openWebPage(WebPage::Documentation, this, [this](const QString& problem) { showTip(problem); });
}

void form::checkVersionUpdate()
{
    m_updateFlow->checkVersionUpdate(true);
}

void form::bringToFront()
{
    frmTray::instance()->showWidget();
    m_deviceManage->activateDeviceWindows();
}

void form::onCloseButtonClicked()
{
    m_tipWidget->hide();
    if (!closePolicy::asksFirst() || askHowToClose())
        applyClosePolicy();
}

bool form::askHowToClose()
{
    DismissDialog question(closePolicy::quits(), false);
    if (question.exec() != QDialog::Accepted)
        return false;
    AppSettings::setValue(closePolicy::kNoRemindKey, question.isNoRemind());
    AppSettings::setValue(closePolicy::kQuitKey, question.closeType());
    if (m_appSettingsPage) // one made later reads the setting
        m_appSettingsPage->setCloseTypeChecked(question.closeType());
    return true;
}

void form::applyClosePolicy()
{
    frmTray* tray = frmTray::instance();
    if (closePolicy::quits())
        QMetaObject::invokeMethod(tray, &frmTray::closeApp, Qt::QueuedConnection);
    else if (tray->isAvailable()) {
        hide();
        QTimer::singleShot(kReleaseAfterHiding, this, &form::releaseWhileHidden);
    } else {
        showMinimized();
        QTimer::singleShot(kMinimisingTime, this, [this] {
            // Some window managers, as Xwayland's on some compositors, keep the window where it was.
            if (!isVisible() || !windowHandle() || !windowHandle()->isExposed())
                return;
            showNormal();
            showTip(tr("桌面没有最小化窗口"));
        });
    }
}

/// The window in the tray needs neither its native window nor the picture that it was painted into (2.6 MiB),
/// and while no other window is shown, neither do the fonts. Showing it makes them anew.
void form::releaseWhileHidden()
{
    if (isVisible())
        return;
    destroy();
    m_homePage->dropRichTexts();
    m_released = true;
    if (releaseDrawingCaches())
        qInfo() << "The window in the tray gave back its drawing memory";
}

void form::showEvent(QShowEvent* event)
{
    watchFrame();
    if (std::exchange(m_released, false))
        m_homePage->retranslateUI();
    QWidget::showEvent(event);
}

void form::closeEvent(QCloseEvent* event)
{
    event->ignore();
    applyClosePolicy();
}

QPoint form::tipAnchor() const
{
    return mapToGlobal(QPoint(width() / 2, kTipTop));
}

void form::showTip(const QString& text)
{
    m_tipWidget->showTip(text, tipAnchor(), kTipFadeInMs, kTipDisplayMs);
}

void form::placeOnScreen()
{
    // On a screen lower or narrower than the window, the title bar with its buttons stays in reach.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint centred = area.center() - rect().center();
    move(std::max(centred.x(), area.left()), std::max(centred.y(), area.top()));
}

void form::moveEvent(QMoveEvent*)
{
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        m_frameCheck.stop(); // the user puts it
    else if (!m_frameCheck.isActive())
        QTimer::singleShot(0, this, &form::fitFrameWhereItLies);
    if (m_tipWidget->isShowing())
        m_tipWidget->move(tipAnchor() - QPoint(m_tipWidget->width() / 2, 0));
}

void form::wheelEvent(QWheelEvent* event)
{
    m_homePage->scrollBy(-event->angleDelta().y() / kWheelUnitsPerPixel);
}

void form::paintEvent(QPaintEvent*)
{
    const CardStyle card;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(card.fill);
    painter.drawRoundedRect(rect(), card.radius, card.radius);
}
