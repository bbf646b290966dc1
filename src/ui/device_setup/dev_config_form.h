#pragma once

#include <QWidget>

class ConfigManager;
class DeviceInfoPage;
class DeviceOptionsPage;
class NavBar;
class QStackedWidget;

/// The settings window of one device, shown as a page of the main window. GUI thread.
class DevConfigForm : public QWidget {
    Q_OBJECT

public:
    /// `config` must outlive the form.
    explicit DevConfigForm(ConfigManager* config, QWidget* parent = nullptr);

public slots:
    /// A factory reset is offered only while the device is connected.
    void setDeviceConnectState(bool connected);
    void onNavButtonClicked(int index);
    void hideWidget();
    void showMinSizeWidget();
    void updateScreenshotState(bool protect);
    void retranslateUI();

signals:
    void signalFactoryReset();
    void signalDelDevice();
    /// True when the device window is to be kept out of screen captures.
    void sigUpdateScreenshotStatus(bool bIsStatus);

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    NavBar* m_navBar;
    QStackedWidget* m_pages;
    DeviceInfoPage* m_infoPage;
    DeviceOptionsPage* m_optionsPage;
    int m_deviceInfoIndex = 0;
    int m_settingsIndex = 0;
};
