#pragma once

#include <QWidget>

#include <vector>

class PressedKeyLineEdit;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

class SwitchButton;

/// The rows of the application's settings. It only lays them out; `ConfigPage` fills and follows them.
class SettingsForm : public QWidget {
    Q_OBJECT

public:
    explicit SettingsForm(QWidget* parent = nullptr);

    void retranslateUI();
    /// A long path is shortened in the middle, and is whole in the tool tip.
    void showBackupPath(const QString& path);

    QComboBox* const languageBox;
    QPushButton* const backupPathButton;
    PressedKeyLineEdit* const exitKeyEdit;
    QRadioButton* const hideToTrayButton;
    QRadioButton* const quitButton;
    SwitchButton* const startUpSwitch;
    SwitchButton* const logSwitch;
    SwitchButton* const screenshotSwitch;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Row {
        const char* name;
        int height;
        const char* title;
        const char* explanation;
        QWidget* control;
    };
    struct Caption {
        QLabel* label;
        const char* sourceText;
    };

    void prepareControls();
    QWidget* createCloseChoice();
    QFrame* createRow(const Row& row);
    QLabel* createCaption(const char* sourceText, const QString& labelType);

    std::vector<Caption> m_captions;
};
