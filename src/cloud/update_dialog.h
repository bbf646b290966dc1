#pragma once

#include "cloud/reply_wait.h"
#include "ui/common/frameless.h"

#include <QUrl>

#include <memory>

class PackageDownload;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;

/// Offers an update, then downloads it and unpacks it into `updateTempDir`. Accepted only when the user
/// chooses to install what was unpacked, which nobody has verified yet.
class UpdateDialog : public FramelessDialog {
    Q_OBJECT

public:
    explicit UpdateDialog(QWidget* parent = nullptr,
                          std::chrono::milliseconds idleTimeout = kTransferIdleTimeout);
    ~UpdateDialog() override;

    /// Shows as much of the HTML as `ReleaseNotes` reads.
    void setDescriptionHtml(const QString& html);
    void setVersionTag(const QString& version);
    void setDownloadUrl(const QUrl& url) { m_downloadUrl = url; }

public slots:
    void immediatelyUpdate();
    /// Also aborts the download.
    void reject() override;

signals:
    void downloadComplete();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildNotes();
    void buildProgress();
    void setDownloading(bool downloading);
    void showProgress(int value);
    void downloadAndExtract();
    void onDownloadFinished(bool ok);
    bool extractPackage();
    void showInstallReady();
    void showUpdateFailed(const char* reason, int notice);

    QLabel* m_titleLabel;
    QTextBrowser* m_notesBrowser;
    QPushButton* m_cancelButton;
    QPushButton* m_confirmButton;
    QPushButton* m_closeButton;
    QProgressBar* m_progressBar;
    QLabel* m_progressTextLabel;
    QLabel* m_percentLabel;

    const std::chrono::milliseconds m_idleTimeout;
    QUrl m_downloadUrl;
    QString m_version;
    std::unique_ptr<PackageDownload> m_download;
};
