#include "device/session/device_dialogs.h"

#include "ui/common/confirm_dialog.h"
#include "ui/common/nm_dialog.h"

#include <QCoreApplication>

namespace {

QDialog* message(NmDialog::IconKind icon, NmDialog::CancelFlag cancel, const QString& title,
                 const QString& text)
{
    auto* dialog = new NmDialog(nullptr, icon, cancel);
    dialog->setTitleText(title);
    dialog->setContentText(text);
    return dialog;
}

void dismiss(QDialog* dialog)
{
    if (dialog)
        dialog->reject();
}

} // namespace

DeviceDialogs::~DeviceDialogs()
{
    dismissAll();
}

void DeviceDialogs::askFactoryReset(std::function<void()> onAccepted)
{
    const QString title = QCoreApplication::translate("TarnixDevice", "恢复出厂设置");
    const QString text
        = QCoreApplication::translate("TarnixDevice", "恢复出厂设置后，所有的数据都会清除！\n\n")
          + QCoreApplication::translate("TarnixDevice", "设备将需要重新绑定，是否继续？");
    open(m_resetQuestion, message(NmDialog::Caution, NmDialog::WithCancel, title, text),
         std::move(onAccepted));
}

void DeviceDialogs::askDeletion(std::function<void()> onAccepted)
{
    const QString title = QCoreApplication::translate("TarnixDevice", "删除设备");
    const QString text = QCoreApplication::translate(
        "TarnixDevice", "设备删除后，如再次使用设备，\n\n需要重新绑定，是否继续");
    open(m_deleteQuestion, message(NmDialog::Warning, NmDialog::WithCancel, title, text),
         std::move(onAccepted));
}

void DeviceDialogs::showUnboundNotice()
{
    const QString title = QCoreApplication::translate("TarnixDevice", "提示");
    const QString text = QCoreApplication::translate("TarnixDevice", "设备已解绑，请移除设备");
    open(m_notice, message(NmDialog::Information, NmDialog::ConfirmOnly, title, text));
}

void DeviceDialogs::showUnreachableNotice()
{
    const QString title = QCoreApplication::translate("TarnixDevice", "提示");
    const QString text = QCoreApplication::translate("TarnixDevice", "设备通信失败，请重新插入设备后再试");
    open(m_notice, message(NmDialog::Information, NmDialog::ConfirmOnly, title, text));
}

void DeviceDialogs::showResetFailed()
{
    open(m_notice, new ConfirmDialog(ConfirmDialog::ResetFailed));
}

void DeviceDialogs::showResetCancelled()
{
    open(m_notice, new ConfirmDialog(ConfirmDialog::ResetCancelled));
}

void DeviceDialogs::showResetUnconfirmed()
{
    const QString title = QCoreApplication::translate("TarnixDevice", "恢复出厂设置");
    const QString text = QCoreApplication::translate(
        "TarnixDevice", "设备没有应答，可能已经恢复出厂设置。\n\n设备下次连接时，Tarnix会确认结果。");
    open(m_notice, message(NmDialog::Warning, NmDialog::ConfirmOnly, title, text));
}

void DeviceDialogs::showResetSettled(bool erased)
{
    const QString title = QCoreApplication::translate("TarnixDevice", "恢复出厂设置");
    const QString text
        = erased ? QCoreApplication::translate(
              "TarnixDevice",
              "设备已经恢复出厂设置，\n本机已删除它的绑定和密钥。\n\n如需使用，请重新绑定设备。")
                 : QCoreApplication::translate("TarnixDevice", "设备没有恢复出厂设置，数据仍保留在设备上。");
    open(m_notice, message(NmDialog::Information, NmDialog::ConfirmOnly, title, text));
}

void DeviceDialogs::dismissFactoryResetQuestion()
{
    dismiss(m_resetQuestion);
}

void DeviceDialogs::dismissAll()
{
    for (QDialog* dialog : {m_resetQuestion.data(), m_deleteQuestion.data(), m_notice.data()})
        dismiss(dialog);
}

void DeviceDialogs::open(QPointer<QDialog>& slot, QDialog* dialog, std::function<void()> onAccepted)
{
    dismiss(slot);
    slot = dialog;
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    if (onAccepted)
        connect(dialog, &QDialog::accepted, this, std::move(onAccepted), Qt::QueuedConnection);
    dialog->setAttribute(Qt::WA_QuitOnClose, false);
    dialog->setModal(true);
    dialog->show();
}
