#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QDialog;

/// The questions and notices of one device. They are modal but run no event loop of their own, so
/// nothing waits on the stack for them and they can be dismissed at any time. GUI thread.
class DeviceDialogs : public QObject {
public:
    ~DeviceDialogs() override;

    /// `onAccepted` runs from the event loop, unless this object has gone by then.
    void askFactoryReset(std::function<void()> onAccepted);
    void askDeletion(std::function<void()> onAccepted);

    void showUnboundNotice();
    void showUnreachableNotice();
    void showResetFailed();
    void showResetCancelled();
    /// The stick fell silent during a reset, which may have erased it.
    void showResetUnconfirmed();
    /// What the next contact found out about such a reset.
    void showResetSettled(bool erased);

    void dismissFactoryResetQuestion();
    void dismissAll();

private:
    /// Opens the dialog in the place of the one that `slot` holds.
    void open(QPointer<QDialog>& slot, QDialog* dialog, std::function<void()> onAccepted = {});

    QPointer<QDialog> m_resetQuestion;
    QPointer<QDialog> m_deleteQuestion;
    QPointer<QDialog> m_notice;
};
