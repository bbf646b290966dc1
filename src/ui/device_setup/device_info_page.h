#pragma once

#include <QWidget>

class ConfigManager;
class QLabel;
class QLineEdit;
class QPushButton;

/// The first page of a device's settings: what the device is, its name, and the ways to get rid of it.
class DeviceInfoPage : public QWidget {
    Q_OBJECT

public:
    DeviceInfoPage(ConfigManager* config, QWidget* parent);

    void setFactoryResetAvailable(bool available);
    /// Saves the name if it is being edited.
    void finishRenaming();
    void retranslateUI();

signals:
    void factoryResetRequested();
    void deleteRequested();

private:
    void buildNameRow();
    void buildValueRows();
    /// Starts or ends the editing of the name.
    void reDeviceName();
    void setEditing(bool editing);

    ConfigManager* m_config;
    QLineEdit* m_nameEdit;
    QPushButton* m_editButton;
    QPushButton* m_factoryResetButton;
    QPushButton* m_deleteButton;
    QList<QLabel*> m_titles;
    bool m_editing = false;
};
