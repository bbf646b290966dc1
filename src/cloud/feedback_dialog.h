#pragma once

#include "ui/common/frameless.h"

/// Tells the user how a feedback submission ended.
class FeedbackDialog : public FramelessDialog {
    Q_OBJECT

public:
    FeedbackDialog(bool success, QWidget* parent);
};
