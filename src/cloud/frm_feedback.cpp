#include "cloud/frm_feedback.h"

#include "cloud/built_in_keys.h"
#include "cloud/feedback_dialog.h"
#include "cloud/feedback_input_page.h"
#include "cloud/net_request_manager.h"
#include "cloud/picture_add_box_widget.h"
#include "cloud/picture_widget.h"
#include "cloud/uplod_log_work.h"
#include "core/app_signals.h"
#include "core/application_info.h"
#include "core/config_manager.h"
#include "core/language_manager.h"
#include "core/log_text.h"
#include "core/paths.h"
#include "device/session/tarnix_device_manage.h"
#include "ui/common/nm_dialog.h"
#include "ui/common/scoped_dialog.h"
#include "ui/common/styling.h"
#include "ui/common/switch_button.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTextEdit>

namespace {

// The bar knows nothing of the true progress: it creeps towards a limit until the result comes.
constexpr int kProgressFull = 1000;
constexpr int kProgressLimit = 950;
constexpr int kProgressStepBound = 5;
constexpr std::chrono::milliseconds kProgressInterval{50};
constexpr std::chrono::milliseconds kOutcomeDelay{800};

// What the server takes, in UTF-16 code units.
constexpr int kMaxDescription = 500;
constexpr int kMaxContact = 64;
constexpr int kMaxVersion = 30;

QString cut(const QString& text, int limit)
{
    const bool splitsCharacter = text.size() > limit && text[limit].isLowSurrogate();
    return text.left(splitsCharacter ? limit - 1 : limit);
}

struct RunningDevices {
    QStringList versions;
    QList<DeviceLogSource> logSources;
};

RunningDevices runningDevices()
{
    RunningDevices running;
    for (const auto& device : TarnixDeviceManage::instance()->devices()) {
        const ConfigManager* config = device->config();
        if (!config->isOsTransferStart())
            continue;
        running.versions.append(config->getDeviceVersion());
        // The number printed on the stick, as its owner knows it, or else the one it gives over USB.
        const QString printed = config->getSN();
        if (const auto service = device->persistLogService())
            running.logSources.append({printed.isEmpty() ? device->serialNumber() : printed, service});
    }
    return running;
}

} // namespace

frmFeedback::frmFeedback(QWidget* parent)
    : FramelessDialog(parent)
    , m_pages(new QStackedWidget(this))
    , m_inputPage(new FeedbackInputPage(m_pages))
    , m_loadingPage(new QWidget(m_pages))
    , m_submitLabel(makeLabel(m_loadingPage, "submitLabel", "feedbackloding", {0, 155, 472, 30}))
    , m_progressBar(new QProgressBar(m_loadingPage))
    , m_percentLabel(makeLabel(m_loadingPage, "percentLabel", "infoText", {0, 260, 472, 51}))
{
    setObjectName("frmFeedback");
    setFixedSize(472, 548);
    setCard({.fill = Qt::white});
    m_pages->setObjectName("stackedWidget");
    m_pages->setGeometry(rect());
    m_pages->addWidget(m_inputPage);
    m_pages->addWidget(m_loadingPage);
    buildLoadingPage();
    retranslateUI();

    connect(m_inputPage->submitButton, &QPushButton::clicked, this, &frmFeedback::submitBtnClicked);
    connect(m_inputPage->closeButton, &QPushButton::clicked, this, &frmFeedback::reject);
    connect(&m_progressTimer, &QTimer::timeout, this, &frmFeedback::stepProgress);
    connect(&AppSignals::instance(), &AppSignals::noticeHide, this, &frmFeedback::reject);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
            &frmFeedback::retranslateUI);
}

frmFeedback::~frmFeedback()
{
    cancelSubmission();
}

FeedbackDialog::Outcome frmFeedback::outcome() const
{
    return m_attachmentsLeftOut ? FeedbackDialog::Outcome::SubmittedWithoutAttachments
                                : FeedbackDialog::Outcome::Submitted;
}

void frmFeedback::buildLoadingPage()
{
    m_loadingPage->setObjectName("loadingPage");
    m_submitLabel->setAlignment(Qt::AlignCenter);
    m_percentLabel->setAlignment(Qt::AlignCenter);
    m_progressBar->setObjectName("progressBar");
    m_progressBar->setGeometry(56, 226, 376, 10);
    m_progressBar->setTextVisible(false);
    m_progressBar->setMaximum(kProgressFull);
    connect(m_progressBar, &QProgressBar::valueChanged, this, &frmFeedback::setPercentNum);
    m_progressBar->setValue(0);

    const QPushButton* closeButton
        = makeButton(m_loadingPage, "feedbackClose_2", "feedbackClose", m_inputPage->closeButton->geometry());
    connect(closeButton, &QPushButton::clicked, this, &frmFeedback::reject);
}

void frmFeedback::retranslateUI()
{
    m_inputPage->retranslateUI();
    setWindowTitle(tr("异常反馈")); // the input page's caption
    m_submitLabel->setText(tr("正在提交意见反馈"));
}

void frmFeedback::setPercentNum(int value)
{
    m_percentLabel->setText(QString::number(value / 10) + '%');
}

void frmFeedback::submitBtnClicked()
{
    m_progressBar->setValue(0);
    show();
    activateWindow();
    m_inputPage->showInvalidFields();
    if (const QString text = obstacle(); !text.isEmpty()) {
        NmDialog notice(nullptr, NmDialog::Information, NmDialog::ConfirmOnly);
        notice.setTitleText(tr("提示"));
        notice.setContentText(text);
        notice.exec();
        return;
    }

    m_inputPage->setEnabled(false);
    m_pages->setCurrentWidget(m_loadingPage);
    m_progressTimer.start(kProgressInterval);
    startWorker();
}

QString frmFeedback::obstacle() const
{
    if (!m_inputPage->isComplete())
        return tr("请选择反馈类型\n并填写意见及联系方式");
    if (!NetRequestManager::isConfigured())
        return tr("无法提交反馈：\n未在 product.ini 中设置服务器");
    const bool hasAttachments
        = m_inputPage->logSwitch->getChecked() || !m_inputPage->pictureBox->pictureWidgets().isEmpty();
    if (hasAttachments && !hasFeedbackKey())
        return tr("此版本未内置加密公钥，无法发送日志和图片。\n请关闭日志上传并移除图片后重试");
    return {};
}

QJsonObject frmFeedback::report(const QString& firmwareVersion) const
{
    return {
        {"type", m_inputPage->typeBox->currentData().toString()},
        {"description", cut(m_inputPage->descriptionEdit->toPlainText(), kMaxDescription)},
        {"contact", cut(m_inputPage->contactEdit->text(), kMaxContact)},
        {"contactName", cut(m_inputPage->nameEdit->text(), kMaxContact)},
        {"appVersion", cut(tr("Windows客户端") + "-V" + applicationVersion(), kMaxVersion)},
        {"firmwareVersion", cut(firmwareVersion, kMaxVersion)},
        {"bmp", cut(QSysInfo::productType() + '-' + QSysInfo::productVersion(), kMaxVersion)},
        {"osVersion", cut(QSysInfo::prettyProductName(), kMaxVersion)},
    };
}

void frmFeedback::startWorker()
{
    QList<FeedbackPicture> pictures;
    for (const PictureWidget* picture : m_inputPage->pictureBox->pictureWidgets())
        pictures.append({picture->picturePath(), picture->pictureData()});
    const RunningDevices devices = runningDevices();

    auto* worker = new UplodLogWork(report(devices.versions.join('-')), m_inputPage->logSwitch->getChecked(),
                                    devices.logSources, pictures, logDir() + "/upload_device.zip");
    m_worker = worker;
    connect(worker, &QThread::finished, this, [this] {
        if (const QPointer finished = std::exchange(m_worker, nullptr)) {
            m_attachmentsLeftOut = finished->attachmentsLeftOut();
            onFeedbackSubmitFinished(finished->requestState(), finished->responseBuffer());
        }
    });
    // It may outlive the form, and at quit its `finished` is no longer delivered.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(qApp, &QCoreApplication::aboutToQuit, worker, &QObject::deleteLater);
    worker->start();
}

void frmFeedback::stepProgress()
{
    const int step = QRandomGenerator::global()->bounded(kProgressStepBound);
    m_progressBar->setValue(std::min(m_progressBar->value() + step, kProgressLimit));
}

void frmFeedback::onFeedbackSubmitFinished(bool requestState, const QByteArray& buf)
{
    m_progressTimer.stop();
    m_progressBar->setValue(kProgressFull);
    QTimer::singleShot(kOutcomeDelay, this, [this, requestState, buf] {
        if (isVisible())
            showOutcome(requestState, buf);
    });
}

void frmFeedback::showOutcome(bool requestState, const QByteArray& buf)
{
    m_inputPage->setEnabled(true);
    if (requestState) {
        qInfo() << "feedback success:" << logText(buf);
        accept();
        return;
    }

    qWarning() << "feedback failed:" << logText(buf);
    const ScopedDialog<FeedbackDialog> prompt(false, this);
    prompt->exec();
    if (prompt)
        m_pages->setCurrentWidget(m_inputPage);
}

void frmFeedback::cancelSubmission()
{
    m_progressTimer.stop();
    if (const QPointer worker = std::exchange(m_worker, nullptr)) {
        worker->disconnect(this);
        worker->requestInterruption();
    }
}

void frmFeedback::reject()
{
    cancelSubmission();
    FramelessDialog::reject();
}
