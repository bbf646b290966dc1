/*
 * Leads the user through an update in one window: the offer with its notes, the download's
 * progress, then the choice to install. immediatelyUpdate() prepares the temporary directory and
 * starts a PackageDownload, whose queued finished signal brings control to onDownloadFinished();
 * that unpacks the archive and either shows the install button or reports the failure and rejects.
 * m_download is held from the start of a download until its end is handled, and both reject() and
 * a late signal go by it. The download address must be set before the update starts.
 */
#include "cloud/update_dialog.h"

#include "cloud/package_download.h"
#include "cloud/release_notes.h"
#include "cloud/update_package.h"
#include "core/app_signals.h"
#include "core/application_info.h"
#include "core/log_text.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/styling.h"
#include "ui/common/web_links.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>

namespace {

constexpr QSize kDialogSize{488, 297};
constexpr qreal kCornerRadius = 16;

// The download's share of the bar; the rest stands for preparing and unpacking.
constexpr int kProgressAtStart = 5;
constexpr int kProgressOfDownload = 90;

QString packagePath()
{
    return updateTempDir() + "/update_package.zip";
}

} // namespace

UpdateDialog::UpdateDialog(QWidget* parent, std::chrono::milliseconds idleTimeout)
    : FramelessDialog(parent)
    , m_titleLabel(makeLabel(this, "titleLabel", "boldTitle", {32, 32, 380, 25}))
    , m_notesBrowser(new QTextBrowser(this))
    , m_cancelButton(makeButton(this, "cancelButton", "cancel", {244, 249, 100, 32}))
    , m_confirmButton(makeButton(this, "confirmButton", "confirm", {356, 249, 100, 32}))
    , m_closeButton(makeButton(this, "closeButton", {}, {kDialogSize.width() - 50, 20, 30, 30}))
    , m_progressBar(new QProgressBar(this))
    , m_progressTextLabel(makeLabel(this, "progressTextLabel", "progressText", {45, 230, 135, 20}))
    , m_percentLabel(makeLabel(this, "percentLabel", "blueInfo", {315, 230, 135, 20}))
    , m_idleTimeout(idleTimeout)
{
    takeTitleFrom(m_titleLabel);
    setObjectName("UpdateDialog");
    setFixedSize(kDialogSize);
    makeLabel(this, "currentVersionLabel", "grayTitle", {32, 63, 300, 28})
        ->setText(tr("当前版本") + " v" + applicationVersion());
    m_cancelButton->setText(tr("取消更新"));
    m_confirmButton->setText(tr("立即更新"));
    buildNotes();
    buildProgress();
    setDownloading(false);

    connect(m_closeButton, &QPushButton::clicked, this, &UpdateDialog::reject);
    connect(m_cancelButton, &QPushButton::clicked, this, &UpdateDialog::reject);
    connect(m_confirmButton, &QPushButton::clicked, this, &UpdateDialog::immediatelyUpdate);
    connect(&AppSignals::instance(), &AppSignals::noticeHide, this, &UpdateDialog::reject);
}

UpdateDialog::~UpdateDialog()
{
    // The download goes before its file, so that it has no more use for the package when this is
    // removed. What was unpacked is not touched here.
    m_download.reset();
    QFile::remove(packagePath());
}

void UpdateDialog::buildNotes()
{
    makeLabel(this, "notesTitleLabel", "common", {45, 107, 150, 20})->setText(tr("更新内容"));
    m_notesBrowser->setObjectName("notesBrowser");
    m_notesBrowser->setProperty("textBrowser-type", "update");
    m_notesBrowser->setGeometry(45, 133, 400, 100);
    m_notesBrowser->setFocusPolicy(Qt::NoFocus);
    m_notesBrowser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The notes link only to web pages, which the browser would try to show itself.
    m_notesBrowser->setOpenLinks(false);
    connect(m_notesBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // The dialog has no room for a tip; the log says why a link did not open.
        openInBrowser(link, this, [](const QString&) {});
    });
}

void UpdateDialog::buildProgress()
{
    m_progressBar->setObjectName("progressBar");
    m_progressBar->setGeometry(35, 255, 420, 10);
    m_progressBar->setTextVisible(false);
    m_progressBar->setValue(0);
    m_progressTextLabel->setText(tr("最新版本"));
    m_percentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    appendStyleSheet(m_percentLabel, "font-size: 14px;");
}

void UpdateDialog::setDescriptionHtml(const QString& html)
{
    ReleaseNotes::parse(html).layOut(*m_notesBrowser->document());
}

void UpdateDialog::setVersionTag(const QString& version)
{
    m_version = version;
    m_titleLabel->setText(tr("发现最新版本") + " v" + version);
}

void UpdateDialog::setDownloading(bool downloading)
{
    // The two groups share the dialog's lower edge: the bar at y = 255 crosses the buttons, which
    // reach from 249 to 281, so just one group may be visible. While the buttons are hidden,
    // noticeHide can still reject the dialog.
    for (QPushButton* button : {m_closeButton, m_cancelButton, m_confirmButton})
        button->setVisible(!downloading);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_progressBar, m_progressTextLabel, m_percentLabel})
        widget->setVisible(downloading);
}

void UpdateDialog::showProgress(int value)
{
    m_progressBar->setValue(value);
    m_percentLabel->setText(tr("下载中：") + QString::number(value) + '%');
}

void UpdateDialog::immediatelyUpdate()
{
    // The same button later accepts the dialog. Left connected, that click would also start the
    // download again.
    disconnect(m_confirmButton, &QPushButton::clicked, this, &UpdateDialog::immediatelyUpdate);
    setDownloading(true);
    m_titleLabel->setText(tr("新版本"));
    downloadAndExtract();
}

void UpdateDialog::downloadAndExtract()
{
    // Clears away what an earlier attempt left. The directory is then made again, because the
    // package is stored inside it.
    removeUpdateTempDir();
    QDir().mkpath(updateTempDir());
    showProgress(kProgressAtStart);

    m_download = std::make_unique<PackageDownload>(packagePath(), m_idleTimeout);
    // Half of the download puts the bar at 5 + 50 * 90 / 100 = 50 and all of it at 95; the last 5
    // follow after unpacking.
    connect(m_download.get(), &PackageDownload::progressed, this,
            [this](int percent) { showProgress(kProgressAtStart + percent * kProgressOfDownload / 100); });
    // Queued, so that the download may be destroyed in answer.
    connect(m_download.get(), &PackageDownload::finished, this, &UpdateDialog::onDownloadFinished,
            Qt::QueuedConnection);
    m_download->start(m_downloadUrl);
}

void UpdateDialog::onDownloadFinished(bool ok)
{
    // A queued call still arrives when reject() has destroyed the sender after it was posted.
    if (!m_download)
        return; // cancelled meanwhile
    // Released before a failure calls reject(), which would take a download still held for a
    // cancelled one and log it again. The signal that follows is sent for a failed download too.
    m_download.reset();
    emit downloadComplete();

    if (!ok)
        return showUpdateFailed("download failed", ConfirmDialog::DownloadFailed);
    // The package came whole, as far as the network can tell, so a fresh download would bring the same.
    if (!extractPackage())
        return showUpdateFailed("extract failed", ConfirmDialog::UpdateUnverified);
    showProgress(m_progressBar->maximum());
    showInstallReady();
}

// Turns a std::runtime_error from the global function of the same name into false. The work runs
// in the calling thread, so the bar stands still meanwhile. After a failure the archive stays
// until the destructor removes it.
bool UpdateDialog::extractPackage()
{
    qInfo() << "start extract";
    try {
        ::extractPackage(packagePath(), updateTempDir());
    } catch (const std::runtime_error& error) {
        qWarning() << "extract ZIP failed:" << logText(error.what());
        return false;
    }
    QFile::remove(packagePath());
    qInfo() << "extract ZIP Complete";
    return true;
}

void UpdateDialog::showInstallReady()
{
    setDownloading(false);
    m_titleLabel->setText(tr("新版本") + " v" + m_version);
    m_confirmButton->setText(tr("立即安装"));
    // From here on the button ends the dialog as accepted, while cancel and close still reject it.
    connect(m_confirmButton, &QPushButton::clicked, this, &QDialog::accept);
}

void UpdateDialog::showUpdateFailed(const char* reason, int notice)
{
    qWarning() << "update failed:" << reason;
    ConfirmDialog(notice).exec();
    reject();
}

void UpdateDialog::reject()
{
    // A download still held here is being cancelled; once its end was handled the pointer is empty
    // and nothing is logged.
    if (m_download)
        qWarning() << "update failed:"
                   << "download failed";
    m_download.reset();
    FramelessDialog::reject();
}

void UpdateDialog::paintEvent(QPaintEvent*)
{
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor(0xF6, 0xF9, 0xFE));
    background.setColorAt(1, Qt::white);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::gray, 0.4));
    painter.setBrush(background);
    painter.drawRoundedRect(rect(), kCornerRadius, kCornerRadius);
    painter.setPen(QPen(QColor(0xD9, 0xD9, 0xD9), 2));
    // Runs down the left of the notes, which begin 10 pixels further right, at x = 45.
    painter.drawLine(35, 111, 35, 230);
}
