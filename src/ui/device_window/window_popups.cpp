#include "ui/device_window/window_popups.h"

#include "core/config_manager.h"
#include "core/paths.h"
#include "ui/common/text_tool_tip.h"
#include "ui/common/web_links.h"
#include "ui/device_window/media_menu_widget.h"
#include "ui/device_window/os_form_ui.h"
#include "ui/device_window/rotate_widget.h"
#include "ui/device_window/share_switch.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int kMediaMenuGap = 4;
constexpr int kTipFadeInMs = 500;
constexpr int kTipDisplayMs = 5000;

} // namespace

WindowPopups::WindowPopups(OsFormUi& ui, ConfigManager& config)
    : m_ui(ui)
    , m_shareSwitch(new ShareSwitch(&config, ui.window))
    , m_rotateWidget(new RotateWidget(&config, ui.window))
    , m_mediaMenu(new MediaMenuWidget(ui.window))
    , m_tip(new TextToolTip(ui.window, true))
{
    m_tip->setObjectName("helpTip");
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
    qApp->installEventFilter(this);
}

void WindowPopups::hideAll()
{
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
    case QEvent::MouseButtonPress:
        onPress(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        break;
    case QEvent::MouseButtonRelease:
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
    reposition();
    popup->show();
}

void WindowPopups::toggleMediaMenu()
{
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
    m_shareSwitch->pointAt(*m_ui.fileButton);
    m_rotateWidget->pointAt(*m_ui.rotateButton);
    m_mediaMenu->move(m_ui.mediamenuButton->mapToGlobal(QPoint(-kMediaMenuGap - m_mediaMenu->width(), 0)));
}

void WindowPopups::onPress(QPoint globalPoint)
{
    const auto holdsPoint
        = [&](const QWidget* popup) { return popup->isVisible() && popup->geometry().contains(globalPoint); };
    if (std::ranges::any_of(popups(), holdsPoint))
        return;
    if (m_mediaMenu->isVisible())
        m_pressClosedMediaMenu = isOnMediaButton(globalPoint);
    hideAll();
}

bool WindowPopups::isOnMediaButton(QPoint globalPoint) const
{
    return m_ui.mediamenuButton->rect().contains(m_ui.mediamenuButton->mapFromGlobal(globalPoint));
}

std::array<QWidget*, 3> WindowPopups::popups() const
{
    return {m_shareSwitch, m_rotateWidget, m_mediaMenu};
}
