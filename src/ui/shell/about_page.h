#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

/// The version, where to find help, and the legal documents. `ConfigPage` connects the buttons.
class AboutPage : public QWidget {
    Q_OBJECT

public:
    explicit AboutPage(QWidget* parent = nullptr);

    void retranslateUI();

signals:
    /// For what cannot be done, such as opening a link.
    void tipRequested(const QString& text);

public:
    QPushButton* const otaButton;
    QPushButton* const feedbackButton;
    QPushButton* const privacyButton;
    QPushButton* const licenseButton;

private:
    QLabel* createTitle(const QString& name, int y);
    QLabel* createValue(const QString& name, int y);
    void buildHeader();
    void buildLegalRow();

    QLabel* m_faqTitle;
    QLabel* m_faqLabel;
    QLabel* m_manualTitle;
    QLabel* m_manualLabel;
    QLabel* m_mailTitle;
    QLabel* m_mailLabel;
    QLabel* m_feedbackTitle;
    QLabel* m_legalTitle;
    QLabel* m_statementLabel;
};
