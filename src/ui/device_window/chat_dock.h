#pragma once

#include <QObject>

#include <memory>

class ConfigManager;
class OsFormUi;
class TarnVaneChatWidget;
class WindowFrame;
class WindowGeometry;

/// Owns the agent's chat window. It hands the chat the device's news, opens and closes it, and keeps
/// it at the device window's right edge unless the user has detached it.
class ChatDock : public QObject {
    Q_OBJECT

public:
    ChatDock(OsFormUi& ui, WindowGeometry& geometry, WindowFrame& frame, ConfigManager& config);
    ~ChatDock() override;

    TarnVaneChatWidget& chat() const { return *m_chat; }

    bool isChatDocked() const;
    /// 0 unless `isChatDocked`.
    int dockedChatWidth() const;
    /// Opens the chat at that width; without one, as wide as the window in portrait.
    void dockChatWidget(int width);

    /// Also ends the chat's session with the gateway.
    void close();
    /// For good. False when the chat is still closing; `safelyClosed` follows.
    bool closeSafely();
    /// Keeps the chat in place while the window system settles after a change of screens.
    void followScreenChange();

signals:
    /// The chat was closed or put away, and its task with it.
    void dismissed();
    void windowWanted();
    void safelyClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followDevice(ConfigManager& config);
    void connectChat(WindowFrame& frame);
    void onTarnVaneUiReady(int mappedPort, const QString& apiKey);

    void onChatButton();
    void open();
    void hideForUser();
    void markClosed();
    void onRestoreRequested();
    void snapBackIfNear();

    void synchronise();
    void reshow();
    void applyDockRect(int width);
    void position();
    void raiseWithWindow();
    bool isAtWindow() const;

    OsFormUi& m_ui;
    QWidget* const m_window;
    WindowGeometry& m_geometry;
    const std::unique_ptr<TarnVaneChatWidget> m_chat;
    bool m_open = false;
    bool m_hiddenByUser = false;  // so the next opening reloads the page
    bool m_reshowPending = false; // it went away with the window
    bool m_snapArmed = false;     // the detached chat has been away from the window's edge
};
