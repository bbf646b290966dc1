#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

/// What a device window shows when the device did not answer while its screen was starting: the news, and
/// a button that starts the screen again without closing the window.
class StartFailurePage : public QWidget {
    Q_OBJECT

public:
    explicit StartFailurePage(QWidget* parent = nullptr);

signals:
    void retryRequested();

private:
    void retranslateUI();

    QLabel* m_text;
    QPushButton* m_retryButton;
};
