#pragma once

#include "ui/device_setup/product_key_form.h"
#include "ui/device_setup/qr_key_reader.h"

/// Asks for a product key without a camera: typed in hexadecimal, or read from a picture file.
class InitSeedDialog : public ProductKeyForm {
    Q_OBJECT

public:
    explicit InitSeedDialog(QWidget* parent = nullptr, const QString& sn = "123033033");

    /// Meaningful once the dialog has been accepted.
    const safe_bytes& key() const { return m_key; }

public slots:
    void on_openfile();

private:
    void on_scan() override { on_openfile(); }
    void on_complete() override;
    void on_cancel() override { reject(); }
    void showReading(const QrReading& reading);

    safe_bytes m_key;
    QrKeyReader m_reader;
};
