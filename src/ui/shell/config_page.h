#pragma once

#include "core/tarnix_key.h"

#include <QWidget>

class AboutPage;
class NavBar;
class QStackedWidget;
class SettingsForm;
class UpdateFlow;

/// The main window's page of application-wide settings and information about the program.
/// Every change is stored and takes effect at once.
class ConfigPage : public QWidget {
    Q_OBJECT

public:
    /// Also brings the desktop's start-at-login entry in line with the stored setting. `updates` runs the
    /// checks that the page asks for, and must outlive it.
    explicit ConfigPage(UpdateFlow& updates, QWidget* parent = nullptr);

    /// Brings the desktop's start-at-login entry in line with the stored setting, with or without a page.
    static void applyStoredAutoRun();
    static void setAutoRun(bool enabled);
    static bool isAutoRun();

    void resetToFirstPage();
    /// Shows a close policy that was chosen and stored elsewhere.
    void setCloseTypeChecked(bool quit);

public slots:
    void onNavButtonClicked(int index);
    void feedbackBtnClicked();
    void openLicensePage();
    void openPrivacyPage();
    void retranslateUI();
    void onLanguageChanged(const QString& displayName);
    void setBackupPath();
    void setMainWidowsCloseType();
    void onBindKeyChanged(const QSet<TarnixKey>& keySet);

signals:
    void showIsLatestTip(const QString& tip);

private:
    void buildLayout();
    void loadSettings();
    void connectSwitches();
    void connectControls();
    void fillLanguageBox();

    NavBar* m_navBar;
    QStackedWidget* m_pages;
    SettingsForm* m_form;
    AboutPage* m_aboutPage;
    UpdateFlow& m_updates;
    int m_settingsIndex = 0;
    int m_aboutIndex = 0;
};
