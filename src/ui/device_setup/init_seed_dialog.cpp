#include "ui/device_setup/init_seed_dialog.h"

#include "ui/common/secret_line_edit.h"
#include "ui/device_setup/picture_chooser.h"

InitSeedDialog::InitSeedDialog(QWidget* parent, const QString& sn)
    : ProductKeyForm(parent, sn, {190, 200, 121, 31}, {330, 200, 121, 31})
{
    setObjectName("InitSeedDialog");
    setProperty("type", "Form");
    connect(&m_reader, &QrKeyReader::finished, this, &InitSeedDialog::showReading);
}

void InitSeedDialog::on_openfile()
{
    const QString path = choosePicture(this, tr("选择二维码图片"),
                                       tr("二维码图片 (*.png);;二维码图片 (*.jpg);;二维码图片 (*);"));
    if (!path.isEmpty())
        m_reader.readFile(path);
}

void InitSeedDialog::showReading(const QrReading& reading)
{
    if (!reading.pictureLoaded)
        return;
    keyField()->wipe();
    keyField()->setText(reading.hexKey());
}

void InitSeedDialog::on_complete()
{
    m_key = safe_bytes(asBytes(QByteArray::fromHex(keyField()->text().toUtf8())));
    accept();
}
