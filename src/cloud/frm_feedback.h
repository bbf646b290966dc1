#pragma once

#include "cloud/feedback_dialog.h"
#include "ui/common/frameless.h"

#include <QPointer>
#include <QTimer>

class FeedbackInputPage;
class QJsonObject;
class QLabel;
class QProgressBar;
class QStackedWidget;
class UplodLogWork;

/// The form in which the user reports a problem or makes a suggestion. Accepted once the server has the
/// report. After a failure it keeps every field; closing it cancels a submission without waiting for it.
class frmFeedback : public FramelessDialog {
    Q_OBJECT

public:
    explicit frmFeedback(QWidget* parent = nullptr);
    ~frmFeedback() override;

    /// How the accepted submission went, for the prompt that its opener shows.
    FeedbackDialog::Outcome outcome() const;

public slots:
    void reject() override;
    void submitBtnClicked();
    void retranslateUI();
    /// `value` is in tenths of a percent.
    void setPercentNum(int value);
    void onFeedbackSubmitFinished(bool requestState, const QByteArray& buf);

private:
    void buildLoadingPage();
    /// Why nothing can be sent; empty when all is well.
    QString obstacle() const;
    QJsonObject report(const QString& firmwareVersion) const;
    void startWorker();
    void cancelSubmission();
    void stepProgress();
    void showOutcome(bool requestState, const QByteArray& buf);

    QStackedWidget* m_pages;
    FeedbackInputPage* m_inputPage;
    QWidget* m_loadingPage;
    QLabel* m_submitLabel;
    QProgressBar* m_progressBar;
    QLabel* m_percentLabel;
    QTimer m_progressTimer;
    QPointer<UplodLogWork> m_worker;
    bool m_attachmentsLeftOut = false; ///< of the last submission
};
