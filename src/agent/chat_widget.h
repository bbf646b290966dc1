#pragma once

#include <QTimer>
#include <QWidget>

#include <memory>

class AgentTask;
class ChatFrame;
class ChatNoticeBar;
class DesktopRelay;
class GatewaySession;
class QLabel;
class TarnVaneChatTitleBar;

/// The agent's chat window: the device's agent page under a title bar of its own. It is either docked,
/// and placed by the device window, or detached. Hiding it leaves its session with the gateway open;
/// closing it ends the session, and takes until the browser has stopped. GUI thread.
class TarnVaneChatWidget : public QWidget {
    Q_OBJECT

public:
    explicit TarnVaneChatWidget(QWidget* parent = nullptr);
    ~TarnVaneChatWidget() override;

    void onGatewayUiReady(int mappedPort, const QString& apiKey);
    void markGatewayStopped();
    void setUserLoggedIn(bool loggedIn);
    void resumeGatewaySession();
    void reloadIfRunning();
    /// True when the window closed at once; otherwise `sigSafeCloseReady` follows.
    bool requestSafeClose();

    void cancelTask();
    void pauseTask();
    void resumeTask();
    void setManualTakeover(bool on);

    bool followsHost() const;
    void dockToHost();
    /// Fits the page to the window soon.
    void scheduleGeometrySync();

signals:
    void sigRestoreHostRequested();
    void sigChatTaskTipVisibleChanged(bool visible, const QString& text);
    void sigChatTaskDescriptionChanged(const QString& text);
    void sigTaskPaused();
    void sigHideRequested();
    /// The detached window was dragged, and may have come near enough to dock.
    void sigDockToHostRequested();
    void sigFollowHostDragStarted(QPoint globalPos);
    void sigFollowHostDragMoved(QPoint globalPos);
    void sigFollowHostDragFinished();
    void sigFollowHostWindowChanged(bool followsHost);
    void sigSafeCloseReady();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildLayout();
    void connectTitleBar();
    void connectSession();
    void connectTask();

    void onTextMessageReceived(const QString& text);
    void onGatewayStatus(const QString& state);
    bool isLoggedOut() const;
    void updateGatewayPlaceholder();
    QString placeholderText() const;
    void onWindowScreenChanged();
    bool shutdownGatewaySession();

    TarnVaneChatTitleBar* m_titleBar;
    ChatNoticeBar* m_notice;
    QWidget* m_chatBody;
    QLabel* m_gatewayPlaceholder;
    bool m_browserUnavailable = false; ///< the placeholder then says why no page comes
    QTimer m_geometrySyncTimer;
    std::unique_ptr<ChatFrame> m_frame;
    std::unique_ptr<GatewaySession> m_session;
    std::unique_ptr<AgentTask> m_task;
    std::unique_ptr<DesktopRelay> m_relay;
};
