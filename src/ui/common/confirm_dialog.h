#pragma once

#include "ui/common/frameless.h"

#include <QPixmap>
#include <QVariantAnimation>

class QLabel;
class QPushButton;

/// A notice whose type selects icon, title and text. The two progress types spin their icon, have
/// no button, and stay up until the owner changes the type or closes the dialog.
class ConfirmDialog : public FramelessDialog {
    Q_OBJECT

public:
    enum Type : int {
        DeviceShutDown = 0,
        DeviceUnbound = 2,
        ResetSucceeded = 3,
        ResetFailed = 4,
        ResetCancelled = 5,
        DownloadFailed = 6,
        UpdateUnverified = 7,
        Deleting = 8,
        Restoring = 9,
        Deleted = 10,
        UpdateNotStarted = 11,
    };

    explicit ConfirmDialog(int type, QWidget* parent = nullptr);

    void setType(int type);

    int exec() override;
    bool isExecuting() const { return m_executing; }

public slots:
    void retranslateUI();
    void onConfirmClicked();

private:
    void setWaiting(bool waiting);
    void showIconRotated(int degrees);

    int m_type;
    bool m_executing = false;
    QLabel* m_iconLabel;
    QLabel* m_titleLabel;
    QLabel* m_infoLabel;
    QPushButton* m_confirmButton;
    QPixmap m_icon;
    QVariantAnimation m_waitAnimation;
};
