#pragma once

#include "ui/common/frameless.h"

class QLabel;
class QPushButton;
class QTimer;

/// The question before the device is shut down or rebooted, which confirms itself after a minute, or
/// before an agent device loses the microphone.
class os_ConfirmDialog : public FramelessDialog {
    Q_OBJECT

public:
    enum Type { ShutDown = 0, Reboot = 1, MicrophoneOff = 7 };

    explicit os_ConfirmDialog(int type, QWidget* parent = nullptr);

public slots:
    void initTexts();
    void done(int result) override;

private:
    void onCountdownTick();
    void layOutMicrophoneText();

    int m_type;
    int m_secondsLeft = 60;
    QFrame* m_content;
    QLabel* m_titleLabel;
    QLabel* m_textLabel;
    QPushButton* m_cancelButton;
    QPushButton* m_confirmButton;
    QTimer* m_countdown;
};
