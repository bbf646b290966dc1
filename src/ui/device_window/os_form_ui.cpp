#include "ui/device_window/os_form_ui.h"

#include "media/video_render_player_widget.h"
#include "ui/device_window/auth_page.h"
#include "ui/device_window/splash_page.h"
#include "ui/device_window/start_failure_page.h"

#include <QBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace {

constexpr QSize kButtonSize(20, 20);
constexpr int kButtonSpacing = 10;
constexpr auto kControl = "oscontrol";
constexpr auto kFunction = "osfunc";

template <typename Widget>
Widget* makeNamed(const char* name, QWidget* parent)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    return widget;
}

template <typename Layout>
Layout* makeLayout(const char* name, QWidget* owner, int spacing = 0, QMargins margins = {})
{
    auto* layout = makeNamed<Layout>(name, owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

QPushButton* addButton(QBoxLayout* layout, const char* name, const char* type)
{
    auto* button = makeNamed<QPushButton>(name, layout->parentWidget());
    button->setFixedSize(kButtonSize);
    button->setFocusPolicy(Qt::NoFocus);
    button->setProperty("button-type", "function");
    if (type)
        button->setProperty("type", type);
    layout->addWidget(button);
    return button;
}

} // namespace

OsFormUi::OsFormUi(QWidget* form)
    : window(form)
{
    window->setObjectName("OsForm");
    window->setProperty("type", "Form");
    auto* columns = makeLayout<QHBoxLayout>("horizontalLayout_3", window);
    mainPage = makeNamed<QWidget>("os_main_page", window);
    auto* rows = makeLayout<QVBoxLayout>("verticalLayout", mainPage);

    buildMenuBar();
    buildPages();
    buildSidebar();
    rows->addWidget(menuBar);
    rows->addWidget(stackedWidget, 1);
    columns->addWidget(mainPage, 1);
    columns->addWidget(sidebar);
    setBorderMargins(true);
    setSidebarVisible(true);
}

void OsFormUi::setBorderMargins(bool enabled)
{
    window->layout()->setContentsMargins(enabled ? QMargins(1, 0, 0, 1) : QMargins());
}

void OsFormUi::setSidebarVisible(bool visible)
{
    sidebarShowButton->setVisible(!visible);
    m_sidebarSpacer->setVisible(!visible);
    sidebarHideButton->setVisible(visible);
    sidebar->setVisible(visible);
}

void OsFormUi::requestFreshFrame() const
{
    QMetaObject::invokeMethod(player, &VideoRenderPlayerWidget::refreshRenderedFrame, Qt::QueuedConnection);
}

void OsFormUi::buildMenuBar()
{
    menuBar = makeNamed<QWidget>("menuBar", mainPage);
    menuBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = makeLayout<QHBoxLayout>("horizontalLayout", menuBar, kButtonSpacing, {12, 6, 0, 6});

    auto* logoLabel = makeNamed<QLabel>("logoLabel", menuBar);
    logoLabel->setMinimumWidth(kButtonSize.width());
    logoLabel->setAlignment(Qt::AlignCenter);
    logoLabel->setPixmap(QIcon(":/resources/icon/os_logo.png").pixmap(kButtonSize));
    layout->addWidget(logoLabel);

    nameLabel = makeNamed<QLabel>("nameLabel", menuBar);
    nameLabel->setProperty("label-type", "osName");
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // In a narrow window the name gives way to the buttons, and no name makes the bar taller.
    nameLabel->setMinimumWidth(1);
    nameLabel->setFixedHeight(kButtonSize.height());
    layout->addWidget(nameLabel);
    layout->addStretch();

    menuNavigation.back = addButton(layout, "os_back", kControl);
    menuNavigation.home = addButton(layout, "os_home", kControl);
    menuNavigation.recentTasks = addButton(layout, "os_taskManager", kControl);
    powerButton = addButton(layout, "powerButton", kFunction);
    rotateButton = addButton(layout, "rotateButton", kFunction);
    layout->addSpacing(1);
    maxButton = addButton(layout, "os_maxButton", kControl);
    miniButton = addButton(layout, "os_miniButton", kControl);
    closeButton = addButton(layout, "os_closeButton", kControl);
    sidebarShowButton = addButton(layout, "sidebar_show_btn", kControl);

    m_sidebarSpacer = makeNamed<QLabel>("sidebarSpacer", menuBar);
    m_sidebarSpacer->setFixedSize(1, 1);
    layout->addWidget(m_sidebarSpacer);
}

void OsFormUi::buildPages()
{
    stackedWidget = makeNamed<QStackedWidget>("stackedWidget", mainPage);
    // The window's shape follows the picture, whatever room the hidden pages would like.
    stackedWidget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    authPage = makeNamed<AuthPage>("authPage", stackedWidget);
    splashPage = makeNamed<SplashPage>("splashPage", stackedWidget);
    player = makeNamed<VideoRenderPlayerWidget>("videoRenderPlayerWidget", stackedWidget);
    startFailurePage = makeNamed<StartFailurePage>("startFailurePage", stackedWidget);
    stackedWidget->addWidget(authPage);
    stackedWidget->addWidget(splashPage);
    stackedWidget->addWidget(startFailurePage);
    stackedWidget->addWidget(player);
    stackedWidget->setCurrentWidget(player);
}

void OsFormUi::buildSidebar()
{
    sidebar = makeNamed<QWidget>("sidebar", window);
    sidebar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    auto* layout = makeLayout<QVBoxLayout>("verticalLayout_2", sidebar, kButtonSpacing, {6, 6, 6, 6});

    sidebarHideButton = addButton(layout, "sidebar_hide_btn", kControl);
    tarnVaneChatButton = addButton(layout, "tarnVaneChatButton", kFunction);
    fileButton = addButton(layout, "fileButton", kFunction);
    audioButton = addButton(layout, "audioButton", kFunction);
    clipboardButton = addButton(layout, "clipboardButton", kFunction);
    micButton = addButton(layout, "micButton", nullptr);
    rebootButton = addButton(layout, "rebootButton", kFunction);
    screenCaptureButton = addButton(layout, "screenCaptureButton", kFunction);
    screenRecordButton = addButton(layout, "screenRecordButton", kFunction);
    mediamenuButton = addButton(layout, "mediamenuButton", kFunction);
    fullScreenButton = addButton(layout, "fullScreenButton", kFunction);
    helpButton = addButton(layout, "helpButton", kFunction);
    layout->addStretch();
    sidebarNavigation.back = addButton(layout, "os_back_2", kControl);
    sidebarNavigation.home = addButton(layout, "os_home_2", kControl);
    sidebarNavigation.recentTasks = addButton(layout, "os_taskManager_2", kControl);
    layout->addSpacing(40);
}
