#pragma once

#include "ui/common/frameless.h"

/// Shows one of the bundled HTML documents in the language of the interface.
class ShowDocument : public FramelessDialog {
    Q_OBJECT

public:
    /// `chinesePath` names the Chinese edition, such as ":/infofiles/chinese_privacy.html".
    explicit ShowDocument(const QString& chinesePath, QWidget* parent = nullptr);
};
