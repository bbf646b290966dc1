#pragma once

#include <QHash>
#include <QObject>

#include <memory>

class FileSliceReader;
class WebSocketController;
struct DesktopRelayEvent;
struct GatewayMessage;

/// Lets the agent's page read the files that the user chooses for it, and no others. The page knows
/// each by a random token.
///
/// GUI thread. Each slice of a file is one job on the global pool, which touches nothing but its reader.
class DesktopRelay : public QObject {
    Q_OBJECT

public:
    /// Reading pauses while the socket holds more than this for a slow peer.
    static constexpr qint64 kMaxBacklogBytes = 1 << 20;

    DesktopRelay(QWidget* window, WebSocketController& socket);

    /// False when the message is not a request to the desktop.
    bool handleDesktopRelayEvent(const GatewayMessage& message);
    void forgetTokens() { m_relayTokens.clear(); }

private:
    void handleDesktopDialogOpenEvent(const DesktopRelayEvent& event);
    void reportChoice(const QString& relayId, const QStringList& paths);
    void handleDesktopFileReadEvent(const DesktopRelayEvent& event);
    void sendNextSlice(const std::shared_ptr<FileSliceReader>& reader);
    void sendNextSliceLater(const std::shared_ptr<FileSliceReader>& reader);
    bool sendDesktopRelayResponse(const QString& text);

    QWidget* const m_window;
    WebSocketController& m_socket;
    QHash<QString, QString> m_relayTokens; // to paths
    int m_runningReads = 0;
};
