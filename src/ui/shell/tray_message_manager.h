#pragma once

#include <QHash>
#include <QWidget>

class MessageWidget;
class os_form;
class QPushButton;
class QVBoxLayout;

Q_MOC_INCLUDE("ui/device_window/os_form.h")

/// The popup above the tray icon that counts the unread notifications of each device window.
/// It keeps its own size and hides itself when nothing is left to read; the tray shows it.
class TrayMessageManager : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool messageState READ messageState WRITE setMessageState NOTIFY messageStateChanged)

public:
    explicit TrayMessageManager(QWidget* parent = nullptr);

    /// True while anything is unread.
    bool messageState() const { return m_messageState; }
    void setMessageState(bool unread);
    int visibleRowCount() const;

public slots:
    void addMessage(os_form* devicePage, const QString& deviceName);
    void removeMessage(os_form* devicePage);
    void clearMessage();
    void retranslateUI();

signals:
    void messageStateChanged(bool unread);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* createTitle();
    QWidget* createButtonRow();
    MessageWidget* createRow(os_form* devicePage);
    void updateMessageState();
    void adjustHeight();

    bool m_messageState = false;
    QHash<const os_form*, MessageWidget*> m_rows; ///< A row lives as long as its window.
    QVBoxLayout* m_messageLayout = nullptr;
    QWidget* m_buttonRow = nullptr;
    QPushButton* m_clearButton = nullptr;
};
