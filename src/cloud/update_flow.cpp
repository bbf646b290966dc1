#include "cloud/update_flow.h"

#include "cloud/net_request_manager.h"
#include "cloud/update_dialog.h"
#include "cloud/update_package.h"
#include "cloud/update_package_verifier.h"
#include "core/app_signals.h"
#include "core/application_info.h"
#include "core/language_manager.h"
#include "core/log_text.h"
#include "core/version.h"
#include "platform/process.h"
#include "ui/common/confirm_dialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QScopedValueRollback>

namespace {

constexpr char kSoftwareName[] = "Tarnix-Windows-desktop";
constexpr char kUpdaterName[] = "updater.exe";
constexpr std::chrono::milliseconds kCheckTimeout{5000};

bool isVerified(const QDir& folder)
{
    try {
        UpdatePackageVerifier(folder).verify();
        return true;
    } catch (const std::exception& error) {
        qCritical() << "verify signature failed:" << logText(error.what());
        return false;
    }
}

QString handOverRecord(const QString& language, const QString& version)
{
    const QJsonObject record{
        {"Tarnix-Language", language},
        {"Tarnix-Version", version},
        {"Tarnix-Path", QCoreApplication::applicationDirPath()},
        {"Tarnix-ProcessID", QString::number(QCoreApplication::applicationPid())},
    };
    return QJsonDocument(record).toJson(QJsonDocument::Compact).toBase64();
}

bool startUpdater(const QString& path, const QString& record)
{
    qInfo() << "main process id is : " << QCoreApplication::applicationPid();
    const bool started = QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner)
                         && platform::startDetached(path, {"--data", record});
    if (!started)
        qCritical() << "failed to start the updater:" << path;
    return started;
}

} // namespace

/// A newer version, where to download it, and what it brings.
struct UpdateFlow::Offer {
    QString version;
    QUrl packageUrl;
    QString notes;
};

/// Either an offer, or the text that says why there is none.
struct UpdateFlow::Answer {
    std::optional<Offer> offer;
    QString tip;
};

UpdateFlow::UpdateFlow(QObject* parent)
    : QObject(parent)
{
    connect(&AppSignals::instance(), &AppSignals::noticeHide, this, [this] { m_exiting = true; });
}

void UpdateFlow::checkVersionUpdate(bool silent)
{
    if (m_updateInProgress || m_exiting)
        return;
    const QScopedValueRollback inProgress(m_updateInProgress, true);

    const QString language = LanguageManager::instance()->currentLanguage().code.replace('_', '-');
    const Answer answer = askServer(language);
    if (!m_exiting && answer.offer && offerUpdate(*answer.offer, language))
        return;

    removeUpdateTempDir();
    if (!m_exiting && !silent && !answer.tip.isEmpty())
        emit tipRequested(answer.tip);
}

UpdateFlow::Answer UpdateFlow::askServer(const QString& language)
{
    if (!NetRequestManager::isConfigured())
        return {.tip = tr("无法检查更新：未在 product.ini 中设置服务器")};
    if (!hasUpdateKey()) {
        qWarning() << "this build has no TARNIX_UPDATE_PUBLIC_KEY";
        return {.tip = tr("无法检查更新：此版本未内置更新公钥")};
    }

    const QUrlQuery query{
        {"softwareName", kSoftwareName},
        {"versionTag", applicationVersion()},
        {"requestTime", QString::number(QDateTime::currentSecsSinceEpoch())},
        {"localeLanguage", language},
    };
    bool ok = false;
    const QJsonObject reply
        = NetRequestManager().get(NetRequestManager::OtaDeviceUpgrade, query, &ok, kCheckTimeout);
    if (!ok)
        return {.tip = tr("检查更新失败，请稍后重试")};
    const QJsonObject data = reply["data"].toObject();
    if (data.isEmpty())
        return {.tip = tr("当前已是最新版本")};
    return readOffer(data);
}

UpdateFlow::Answer UpdateFlow::readOffer(const QJsonObject& data)
{
    const QString version = data["versionTag"].toString();
    const QUrl url(data["completePackage"]["url"].toString(), QUrl::TolerantMode);
    const std::optional<Version> offered = Version::parse(version);
    if (!offered || !url.isValid() || (url.scheme() != "https" && url.scheme() != "http")) {
        qWarning() << "Not offering an update that lacks a version or a package:" << logText(version)
                   << logText(url.toString());
        return {.tip = tr("检查更新失败，请稍后重试")};
    }
    if (*offered <= Version::parse(applicationVersion()).value()) {
        qInfo() << "The offered version" << logText(version) << "is not newer than ours";
        return {.tip = tr("当前已是最新版本")};
    }
    return {.offer = Offer{version, url, data["description"].toString()}};
}

bool UpdateFlow::offerUpdate(const Offer& offer, const QString& language)
{
    UpdateDialog dialog;
    dialog.setDescriptionHtml(offer.notes);
    dialog.setVersionTag(offer.version);
    dialog.setDownloadUrl(offer.packageUrl);
    return dialog.exec() == QDialog::Accepted && installUpdate(updateTempDir(), language, offer.version);
}

bool UpdateFlow::installUpdate(const QDir& folder, const QString& language, const QString& version)
{
    if (!isVerified(folder)) {
        ConfirmDialog(ConfirmDialog::UpdateUnverified).exec();
        return false;
    }
    // A package that holds no updater, or a folder by its name, passes the check and still cannot start.
    if (!startUpdater(folder.filePath(kUpdaterName), handOverRecord(language, version))) {
        ConfirmDialog(ConfirmDialog::UpdateNotStarted).exec();
        return false;
    }
    emit updaterStarted();
    return true;
}
