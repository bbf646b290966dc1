#pragma once

#include "ui/common/frameless.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

/// Asks what a window's close button shall do: hide to the tray, or close for good. Without a tray, the
/// window that is not closed is minimised instead, and the option says so. It only returns the choice; the
/// caller stores it and acts on it.
class DismissDialog : public FramelessDialog {
    Q_OBJECT

public:
    /// `closeType` preselects closing. `deviceWindow` words the question for a device window rather than
    /// for the application.
    DismissDialog(bool closeType, bool deviceWindow, QWidget* parent = nullptr);

    /// True to close, false to hide to the tray or minimise.
    bool closeType() const { return m_closeChoice; }
    bool isNoRemind() const { return m_noRemind; }

public slots:
    void confirmBtnClicked();
    void retranslateUI();

protected:
    void paintEvent(QPaintEvent* event) override;
    /// Keeps the close button and the two buttons at the right edge of a dialog narrowed to fit a screen.
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_titleLabel;
    QPushButton* m_closeButton;
    QRadioButton* m_trayRadio;
    QRadioButton* m_closeRadio;
    QCheckBox* m_noRemindBox;
    QPushButton* m_cancelButton;
    QPushButton* m_confirmButton;
    bool m_closeChoice;
    bool m_noRemind = false;
    bool m_deviceWindow;
};
