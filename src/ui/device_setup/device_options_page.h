#pragma once

#include <QWidget>

class ConfigManager;
class QLabel;
class QRadioButton;
class SwitchButton;

/// The second page of a device's settings: capture protection, and what closing its window does.
class DeviceOptionsPage : public QWidget {
    Q_OBJECT

public:
    DeviceOptionsPage(ConfigManager* config, QWidget* parent);

    void showCaptureProtection(bool protect);
    void retranslateUI();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildCaptureSection();
    QWidget* buildCloseSection();
    void setosWidowsCloseType();
    void updateCloseTypeBtn();

    ConfigManager* m_config;
    QLabel* m_captureTitle = nullptr;
    QLabel* m_captureInfo = nullptr;
    SwitchButton* m_captureSwitch = nullptr;
    QLabel* m_closeTitle = nullptr;
    QRadioButton* m_hideToTrayButton = nullptr;
    QLabel* m_hideToTrayInfo = nullptr;
    QRadioButton* m_quitButton = nullptr;
    QLabel* m_quitInfo = nullptr;
};
