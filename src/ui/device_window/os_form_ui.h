#pragma once

class AuthPage;
class QBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;
class SplashPage;
class StartFailurePage;
class VideoRenderPlayerWidget;

/// Lays out the widgets of a device window. The window owns them; its collaborators share this index.
class OsFormUi {
public:
    explicit OsFormUi(QWidget* form);

    /// The layout leaves room for the border lines, which full screen does without.
    void setBorderMargins(bool enabled);
    void setSidebarVisible(bool visible);
    /// Asks the player, on the next turn of the event loop, to draw its last frame again.
    void requestFreshFrame() const;

    QWidget* const window;
    QWidget* mainPage = nullptr;
    QWidget* menuBar = nullptr;
    QWidget* sidebar = nullptr;
    QLabel* nameLabel = nullptr;

    QStackedWidget* stackedWidget = nullptr;
    AuthPage* authPage = nullptr;
    SplashPage* splashPage = nullptr;
    StartFailurePage* startFailurePage = nullptr;
    VideoRenderPlayerWidget* player = nullptr;

    /// The navigation keys appear twice: in the menu bar and in the sidebar.
    struct NavigationButtons {
        QPushButton* back = nullptr;
        QPushButton* home = nullptr;
        QPushButton* recentTasks = nullptr;
    };
    NavigationButtons menuNavigation;
    NavigationButtons sidebarNavigation;

    QPushButton* powerButton = nullptr;
    QPushButton* rotateButton = nullptr;
    QPushButton* maxButton = nullptr;
    QPushButton* miniButton = nullptr;
    QPushButton* closeButton = nullptr;
    QPushButton* sidebarShowButton = nullptr;
    QPushButton* sidebarHideButton = nullptr;
    QPushButton* tarnVaneChatButton = nullptr;
    QPushButton* fileButton = nullptr;
    QPushButton* audioButton = nullptr;
    QPushButton* clipboardButton = nullptr;
    QPushButton* micButton = nullptr;
    QPushButton* rebootButton = nullptr;
    QPushButton* screenCaptureButton = nullptr;
    QPushButton* screenRecordButton = nullptr;
    QPushButton* mediamenuButton = nullptr;
    QPushButton* fullScreenButton = nullptr;
    QPushButton* helpButton = nullptr;

private:
    void buildMenuBar();
    void buildPages();
    void buildSidebar();

    QLabel* m_sidebarSpacer = nullptr;
};
