#pragma once

#include "ui/device_window/arror_widget.h"

#include <QDialog>
#include <QPointer>

class ConfigManager;
class QLabel;
class SwitchButton;

/// The shared-folder popup: a switch for the sharing, and an icon that opens the choice of the folder.
class ShareSwitch : public ArrorWidget {
    Q_OBJECT
    Q_PROPERTY(bool shareState READ getShareState WRITE setShareState NOTIFY shareStateChanged)

public:
    explicit ShareSwitch(ConfigManager* config, QWidget* parent = nullptr);

    bool getShareState() const { return m_shareState; }

public slots:
    void setShareState(bool state);
    /// Rejects the folder chooser or its warning.
    void closeDialogs();
    void retranslateUI();

signals:
    void shareStateChanged(bool state);
    /// The popup leaves it to its owner to store the state.
    void shareFolderSwitch(bool state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void shareSettings(bool state);
    void showState();
    void chooseFolder();
    void takeFolder(const QString& folder);
    QWidget* dialogParent();

    ConfigManager* m_config;
    QLabel* m_textLabel;
    SwitchButton* m_switch;
    bool m_shareState;
    QPointer<QDialog> m_dialog; // the chooser or its warning, one at a time
};
