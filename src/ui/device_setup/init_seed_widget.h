#pragma once

#include "device/security/auth_prompts.h"
#include "ui/device_setup/product_key_form.h"

#include <QPointer>

class ScanQRWidget;

/// Asks for a stick's product key, typed in hexadecimal or Base64 or scanned from its QR code.
class InitSeedWidget : public ProductKeyForm {
    Q_OBJECT

public:
    explicit InitSeedWidget(QWidget* parent = nullptr, const QString& sn = "123033033");

    /// Runs the page. Closed by neither button, it reports why the last scan failed, if one did.
    SeedInputResult execSeedInput();

public slots:
    /// The stick is going away.
    void seedWidgetWillClose();
    void openScanQR();

private:
    void on_scan() override { openScanQR(); }
    void on_complete() override;
    void on_cancel() override;

    SeedInputResult m_outcome;
    QPointer<ScanQRWidget> m_scanner;
};
