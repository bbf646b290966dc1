/*
 * Shows one device as a widget and exposes its action buttons for the owner to wire up. The
 * container orders cards by state(), finds them by serialNumber(), and sorts again when
 * deviceStateChanged() arrives. The settings object is held through a guarded pointer, so a card
 * can stay on screen after it is gone.
 */
#pragma once

#include <QPointer>
#include <QWidget>

class ConfigManager;
class QLabel;
class QPushButton;
class TextHoverToolTip;

/// One device in the main window's list. It shows what the device's settings say and follows their
/// changes; its owner connects the buttons to the device.
class DeviceCard : public QWidget {
    Q_OBJECT

public:
    /// The card may outlive `config`.
    explicit DeviceCard(ConfigManager& config, QWidget* parent = nullptr);

    QString serialNumber() const { return m_serialNumber; }
    int state() const { return m_deviceState; }
    void setDeviceState(int state);

    // The pointers are const, so they must be set in the constructor's initialiser list and can't
    // be swapped later; connections made to them hold for the card's lifetime.
    QPushButton* const moreButton;
    QPushButton* const shutdownButton;
    QPushButton* const rebootButton;
    QPushButton* const enterButton;
    QPushButton* const addButton;

public slots:
    void updatePromptLabelDisplay(bool lastShutdownWasClean);
    void setDeviceName(const QString& name);
    void retranslateUI();
    void onOsStateChanged(bool running);

signals:
    void deviceStateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* createActionButton(const QString& name, const QString& type, int width, const QString& icon);
    void buildDescription();
    void buildControls();
    void buildCompatibilityRow();
    void applyDefaults();
    void followSettings();
    void showState();
    void toggleCompatibilityTip(QWidget* target);
    void confirmCompatibilityMode(bool& confirmed);

    // Becomes null when the settings object is destroyed, so check it before each use.
    QPointer<ConfigManager> m_config;
    // Kept in the card itself, so lookups by serial number don't depend on m_config.
    QString m_serialNumber;
    int m_deviceState = 0;

    QLabel* m_nameLabel = nullptr;
    QLabel* m_modelLabel = nullptr;
    QLabel* m_modelContentLabel = nullptr;
    QLabel* m_stateLabel = nullptr;
    QLabel* m_insertHintLabel = nullptr;
    QLabel* m_compatibilityLabel = nullptr;
    QPushButton* m_promptButton = nullptr;
    TextHoverToolTip* m_compatibilityTip = nullptr;
};
