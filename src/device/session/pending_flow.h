#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>

class UsbIo;

/// The deletion or factory reset that waits for its stick to come back in another USB mode.
/// One is pending at a time; a new one silently replaces it, and one that times out counts as
/// completed. GUI thread.
class PendingFlow : public QObject {
    Q_OBJECT

public:
    explicit PendingFlow(QObject* parent);

    void beginDeleteDeviceFlow(const QString& serial, std::chrono::milliseconds timeout);
    void beginFactoryResetFlow(const QString& serial);
    /// Leaves the flow of any other stick alone.
    void cancelPendingFlow(const QString& serial);
    /// Completes the flow if this is the stick, and the mode, that it waits for.
    void onStickArrived(const UsbIo& usbIo);

    /// True for a stick that has shut down because the user asked for one of these flows.
    bool mutesRemovalPrompt(const QString& serial) const;
    void unmuteRemovalPrompt(const QString& serial);

signals:
    /// `confirmType` is a `ConfirmDialog::Type`.
    void started(int confirmType);
    void completed(int confirmType);
    void canceled();

private:
    struct Kind;

    void begin(const Kind& kind, const QString& serial, std::chrono::milliseconds timeout);
    void finishPendingFlow();
    bool isPendingFor(const QString& serial) const { return m_kind && m_serial == serial; }

    static const Kind kDeleteDevice;
    static const Kind kFactoryReset;

    const Kind* m_kind = nullptr; ///< null while nothing is pending
    QString m_serial;
    QTimer m_timer{this};
    QSet<QString> m_mutedSerials;
};
