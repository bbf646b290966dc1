#pragma once

#include "ui/device_window/arror_widget.h"

class ConfigManager;
class NavBar;

/// The choice between portrait and landscape. It asks for an angle, and shows the one the device reports.
class RotateWidget : public ArrorWidget {
    Q_OBJECT

public:
    explicit RotateWidget(ConfigManager* config, QWidget* parent = nullptr);

public slots:
    void retranslateUI();

signals:
    void requestScreenRotateAngle(int angle);

private:
    void onChoice(int index);
    void followAngle(int angle);

    ConfigManager* m_config;
    NavBar* m_choices;
    int m_portraitIndex = 0;
    int m_landscapeIndex = 0;
};
