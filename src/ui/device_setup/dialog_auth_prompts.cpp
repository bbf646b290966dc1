#include "ui/device_setup/dialog_auth_prompts.h"

#include "ui/common/nm_dialog.h"
#include "ui/device_setup/device_name_dialog.h"
#include "ui/device_setup/init_seed_widget.h"
#include "ui/device_setup/pin_password_dialog.h"

SeedInputResult DialogAuthPrompts::askProductKey(const ProductKeyRequest& request)
{
    InitSeedWidget page(nullptr, request.serialNumber);
    if (!request.title.isEmpty() || !request.tip.isEmpty())
        page.setTipTexts(request.title, request.tip);
    connect(this, &DialogAuthPrompts::dismissed, &page, &InitSeedWidget::seedWidgetWillClose);
    connect(this, &DialogAuthPrompts::raiseRequested, &page, &QWidget::raise);
    return page.execSeedInput();
}

std::optional<safe_bytes> DialogAuthPrompts::askAddKey(bool afterWrongKey)
{
    PinPasswordDialog dialog(nullptr, PinPasswordDialog::AddKey);
    if (afterWrongKey)
        dialog.showPasswordError();
    connect(this, &DialogAuthPrompts::dismissed, &dialog, &QDialog::reject);
    return dialog.exec() == QDialog::Accepted ? std::optional(dialog.getPassword()) : std::nullopt;
}

std::optional<QString> DialogAuthPrompts::askDeviceName(const QString& defaultName)
{
    DeviceNameDialog dialog(defaultName);
    connect(this, &DialogAuthPrompts::dismissed, &dialog, &QDialog::reject);
    return dialog.exec() == QDialog::Accepted ? std::optional(dialog.deviceName()) : std::nullopt;
}

void DialogAuthPrompts::showNotice(const QString& title, const QString& text)
{
    NmDialog notice(nullptr, NmDialog::Information, NmDialog::ConfirmOnly);
    notice.setTitleText(title);
    notice.setContentText(text);
    notice.setWordWrap(true); // it may quote an error of any length
    connect(this, &DialogAuthPrompts::dismissed, &notice, &QDialog::reject);
    notice.exec();
}
