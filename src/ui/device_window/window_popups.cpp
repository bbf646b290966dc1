/*
 * Runs the popups and the help tip of a device window from one event filter on the whole
 * application. Button clicks open a popup through open(), which hides the others and places it
 * first. A press outside the open popups closes them; if it reached a popup's native window, it is
 * sent on to whatever lies beneath. The media menu's button also toggles, so a flag carries the
 * fact that a press closed the menu over to the click that follows.
 */
#include "ui/device_window/window_popups.h"

#include "core/config_manager.h"
#include "core/paths.h"
#include "platform/desktop/foreground.h"
#include "ui/common/kept_within.h"
#include "ui/common/text_tool_tip.h"
#include "ui/common/web_links.h"
#include "ui/device_window/media_menu_widget.h"
#include "ui/device_window/os_form_ui.h"
#include "ui/device_window/rotate_widget.h"
#include "ui/device_window/share_switch.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int kMediaMenuGap = 4;
constexpr int kTipFadeInMs = 500;
constexpr int kTipDisplayMs = 5000;

/// The free area of the monitor that shows the middle of the button, which its popup stays within.
QRect roomAt(const QWidget& button)
{
    // No screen is found when the middle of the button lies off every monitor; the button's own
    // screen then serves.
    const QScreen* screen = QGuiApplication::screenAt(button.mapToGlobal(button.rect().center()));
    return (screen ? screen : button.screen())->availableGeometry();
}

} // namespace

WindowPopups::WindowPopups(OsFormUi& ui, ConfigManager& config)
    : m_ui(ui)
    , m_shareSwitch(new ShareSwitch(&config, ui.window))
    , m_rotateWidget(new RotateWidget(&config, ui.window))
    , m_mediaMenu(new MediaMenuWidget(ui.window))
    , m_tip(new TextToolTip(ui.window, true))
{
    m_tip->setObjectName("helpTip");
    for (QWidget* popup : popups())
        popup->setAttribute(Qt::WA_NoMouseReplay); // a press that closes one is passed on here, at once
    connect(ui.fileButton, &QPushButton::clicked, this, [this] { open(m_shareSwitch); });
    connect(ui.rotateButton, &QPushButton::clicked, this, [this] { open(m_rotateWidget); });
    connect(ui.mediamenuButton, &QPushButton::clicked, this, &WindowPopups::toggleMediaMenu);
    connect(ui.helpButton, &QPushButton::clicked, this, &WindowPopups::openDocumentation);

    connect(m_shareSwitch, &ShareSwitch::shareFolderSwitch, &config, &ConfigManager::setShareFolderState);
    connect(m_rotateWidget, &RotateWidget::requestScreenRotateAngle, this,
            &WindowPopups::requestScreenRotateAngle);
    connect(m_mediaMenu, &MediaMenuWidget::sigImageClicked, this,
            [this] { openMediaFolder(screenshotDirectory()); });
    connect(m_mediaMenu, &MediaMenuWidget::sigVideoClicked, this,
            [this] { openMediaFolder(recordingDirectory()); });
    // On the application, because presses and keys outside the window count too. The filter
    // therefore sees events of every object in the GUI thread and has to check which one is
    // concerned.
    qApp->installEventFilter(this);
}

void WindowPopups::hideAll()
{
    // The tip is not among popups(), so it is hidden separately.
    for (QWidget* popup : popups())
        popup->hide();
    m_tip->hideTip();
}

void WindowPopups::closeDialogs()
{
    m_shareSwitch->closeDialogs();
}

void WindowPopups::sayNotMinimised()
{
    showTip(tr("桌面没有最小化窗口"), *m_ui.closeButton);
}

bool WindowPopups::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // A key event reaches the native window before the widget. The native window is no widget,
        // so the test fails there and Escape is taken when it comes to the popup's widget.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && isInOpenPopup(watched)) {
            hideAll();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
        return onPress(watched, *static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        // A release off the button makes no click, so nobody else would clear the flag and the
        // next real click would be swallowed. A release on the button leaves the flag for
        // toggleMediaMenu.
        if (m_pressClosedMediaMenu
            && !isOnMediaButton(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()))
            m_pressClosedMediaMenu = false;
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // The buttons move with the window, and again when the layout has caught up with its size.
        if (watched == m_ui.window || watched == m_ui.sidebar || watched == m_ui.rotateButton)
            reposition();
        break;
    case QEvent::Hide:
        // The popups are top-level windows of their own, so they are taken down explicitly with
        // the window.
        if (watched == m_ui.window)
            hideAll();
        break;
    default:
        break;
    }
    return false;
}

void WindowPopups::open(QWidget* popup)
{
    hideAll();
    // Placed before it is shown, so that it does not appear at an old position first.
    reposition();
    popup->show();
}

void WindowPopups::toggleMediaMenu()
{
    // Pressing the button with the menu open runs onPress, which hides the menu and sets the flag.
    // The click then ends here, and the menu stays closed instead of opening again. The flag is
    // used up, so the next click opens it.
    if (std::exchange(m_pressClosedMediaMenu, false))
        return;
    if (m_mediaMenu->isVisible()) {
        m_mediaMenu->hide();
        return;
    }
    open(m_mediaMenu);
    m_mediaMenu->raise();
}

void WindowPopups::openMediaFolder(const QString& folder)
{
    m_mediaMenu->hide();
    if (!folder.isEmpty())
        openFolder(folder, this, [this](const QString& problem) { showTip(problem, *m_ui.mediamenuButton); });
}

void WindowPopups::openDocumentation()
{
    openWebPage(WebPage::Documentation, this,
                [this](const QString& problem) { showTip(problem, *m_ui.helpButton); });
}

void WindowPopups::showTip(const QString& text, const QWidget& button)
{
    m_tip->showTip(text, button.mapToGlobal(button.rect().bottomLeft()), kTipFadeInMs, kTipDisplayMs);
}

void WindowPopups::reposition()
{
    m_shareSwitch->pointAt(*m_ui.fileButton, roomAt(*m_ui.fileButton));
    m_rotateWidget->pointAt(*m_ui.rotateButton, roomAt(*m_ui.rotateButton));
    const QWidget& mediaButton = *m_ui.mediamenuButton;
    // The menu opens to the left of its button, tops level. A menu 100 wide starts 104 to the left
    // of the button's edge, which leaves the gap of 4.
    const QPoint besideTheButton = mediaButton.mapToGlobal(QPoint(-kMediaMenuGap - m_mediaMenu->width(), 0));
    m_mediaMenu->move(keptWithin(QRect(besideTheButton, m_mediaMenu->size()), roomAt(mediaButton)));
}

bool WindowPopups::onPress(QObject* watched, const QMouseEvent& press)
{
    const QPoint globalPoint = press.globalPosition().toPoint();
    const auto holdsPoint
        = [&](const QWidget* popup) { return popup->isVisible() && popup->geometry().contains(globalPoint); };
    // A press inside an open popup belongs to that popup and goes its normal way.
    if (std::ranges::any_of(popups(), holdsPoint))
        return false;
    // Written only while the menu is still visible. The same press comes through the filter again,
    // for the widget and when passed on, and by then the menu is hidden, so the answer of the
    // first pass stands.
    if (m_mediaMenu->isVisible())
        m_pressClosedMediaMenu = isOnMediaButton(globalPoint);
    // An open popup holds the pointer, so a press anywhere comes to it first.
    const bool cameToAPopup = std::ranges::any_of(
        popups(), [watched](const QWidget* popup) { return popup->windowHandle() == watched; });
    // Must come before passOnPress, whose widgetAt would otherwise find the popup itself.
    hideAll();
    // Qt is already delivering this press to the right window, so passing it on as well would
    // press twice.
    if (!cameToAPopup)
        return false;
    passOnPress(press);
    return true;
}

void WindowPopups::passOnPress(const QMouseEvent& press)
{
    // At once, as the press came, so that it does what it would have done with no popup open: the release
    // that follows may be on its way already, and a press that came after it would make no click.
    platform::learnWindowPosition(m_ui.window);
    const QWidget* target = QApplication::widgetAt(press.globalPosition().toPoint());
    QWindow* window = target ? target->window()->windowHandle() : nullptr;
    if (!window)
        return; // in another program, which the popup kept from it
    // Only the local position is worked out anew, for the window that now gets the press; button,
    // modifiers and device stay as they came.
    QMouseEvent passed(QEvent::MouseButtonPress, window->mapFromGlobal(press.globalPosition()),
                       press.globalPosition(), press.button(), press.buttons(), press.modifiers(),
                       press.pointingDevice());
    passed.setTimestamp(press.timestamp());
    // Sent, not posted: delivery ends before this returns, so the event can live on the stack.
    QCoreApplication::sendEvent(window, &passed);
}

bool WindowPopups::isInOpenPopup(const QObject* object) const
{
    // Compares top-level windows, so a child deep inside a popup counts as well. An object that is
    // no widget gives false.
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && std::ranges::any_of(popups(), [window = widget->window()](const QWidget* popup) {
               return popup == window && popup->isVisible();
           });
}

bool WindowPopups::isOnMediaButton(QPoint globalPoint) const
{
    return m_ui.mediamenuButton->rect().contains(m_ui.mediamenuButton->mapFromGlobal(globalPoint));
}

std::array<QWidget*, 3> WindowPopups::popups() const
{
    return {m_shareSwitch, m_rotateWidget, m_mediaMenu};
}
