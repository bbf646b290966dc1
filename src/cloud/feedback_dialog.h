#pragma once

#include "ui/common/frameless.h"

/// Tells the user how a feedback submission ended.
class FeedbackDialog : public FramelessDialog {
    Q_OBJECT

public:
    enum class Outcome {
        Submitted,
        SubmittedWithoutAttachments, ///< the logs and pictures could not be uploaded
        Failed,
    };

    FeedbackDialog(Outcome outcome, QWidget* parent);
    FeedbackDialog(bool success, QWidget* parent)
        : FeedbackDialog(success ? Outcome::Submitted : Outcome::Failed, parent)
    {
    }
};
