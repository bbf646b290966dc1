#pragma once

#include <QWidget>

class DeviceCardContainer;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

/// The main window's first page: the device cards, or a welcome while there are none, and a check list
/// while a stick is missing.
class HomePage : public QWidget {
    Q_OBJECT

public:
    explicit HomePage(QWidget* parent = nullptr);

    /// To be called when a card was added or removed, or its stick came or went.
    void refresh();
    void scrollBy(int pixels);
    void retranslateUI();
    /// While the window is hidden: the laid-out rich texts hold on to their font, which the window would
    /// otherwise give back. `retranslateUI` sets them again.
    void dropRichTexts();

signals:
    /// For what cannot be done, such as opening the maker's site.
    void tipRequested(const QString& text);

public:
    QPushButton* const helpButton;
    QPushButton* const configButton;
    DeviceCardContainer* const cardContainer;

private:
    QWidget* createToolRow();
    QWidget* createWelcome();
    QWidget* createTipFrame();
    void updateTipLabel();
    static QString checkList();

    QStackedWidget* m_stack;
    QScrollArea* m_scrollArea;
    QLabel* m_welcomeLabel = nullptr;
    QLabel* m_plugLabel = nullptr;
    QLabel* m_websiteLabel = nullptr;
    QLabel* m_tipLabel = nullptr;
};
