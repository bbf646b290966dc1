#include "ui/device_setup/init_seed_widget.h"

#include "core/app_signals.h"
#include "core/language_manager.h"
#include "ui/common/scoped_dialog.h"
#include "ui/common/secret_line_edit.h"
#include "ui/device_setup/scan_qr_widget.h"

#include <algorithm>
#include <cctype>

namespace {

/// Hexadecimal wins: a text that is valid in both forms is read as that.
safe_bytes decodeTypedKey(safe_bytes typed)
{
    typed.resize(size_t(std::remove(typed.begin(), typed.end(), ' ') - typed.begin()));
    const QByteArrayView text = QByteArrayView(typed.data(), qsizetype(typed.size())).trimmed();
    const bool isHex = std::ranges::all_of(text, [](unsigned char c) { return std::isxdigit(c) != 0; });

    const QByteArray borrowed = QByteArray::fromRawData(text.data(), text.size());
    QByteArray decoded = isHex ? QByteArray::fromHex(borrowed) : QByteArray::fromBase64(borrowed);
    safe_bytes key(asBytes(decoded));
    decoded.fill(0);
    return key;
}

} // namespace

InitSeedWidget::InitSeedWidget(QWidget* parent, const QString& sn)
    : ProductKeyForm(parent, sn, {200, 200, 111, 31}, {340, 200, 111, 31})
{
    setObjectName("InitSeedWidget");
    setWindowModality(Qt::ApplicationModal);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
            &InitSeedWidget::retranslateUI);
    connect(&AppSignals::instance(), &AppSignals::noticeHide, this, &InitSeedWidget::on_cancel);
}

SeedInputResult InitSeedWidget::execSeedInput()
{
    keyField()->wipe();
    m_outcome = {};
    const QPointer self(this);
    exec();
    return self ? m_outcome : SeedInputResult();
}

void InitSeedWidget::seedWidgetWillClose()
{
    on_cancel();
}

void InitSeedWidget::openScanQR()
{
    const ScopedDialog<ScanQRWidget> scanner(this);
    m_scanner = scanner.get();
    const ScanResult scan = scanner->execScan();
    if (!scanner || scan.result == SeedInputResult::Cancelled)
        return;

    if (scan.result == SeedInputResult::KeyGiven) {
        keyField()->wipe();
        keyField()->setText(scan.text);
        m_outcome.result = SeedInputResult::Cancelled; // until the user confirms
    } else {
        m_outcome.result = scan.result;
    }
}

void InitSeedWidget::on_complete()
{
    m_outcome.key = decodeTypedKey(keyField()->secret());
    m_outcome.result = m_outcome.key.empty() ? SeedInputResult::KeyEmpty : SeedInputResult::KeyGiven;
    accept();
}

void InitSeedWidget::on_cancel()
{
    if (m_scanner)
        m_scanner->closeWidget();
    m_outcome = {};
    reject();
}
