#pragma once

#include <QWidget>

/// One row of the tray's message list: a device's name and the number of its unread notifications.
/// It is visible exactly while that number is above zero.
class MessageWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 40;

    explicit MessageWidget(QWidget* parent = nullptr);

    QString deviceName() const { return m_deviceName; }
    void setDeviceName(const QString& name);
    int messageCount() const { return m_count; }
    void resetCount();

public slots:
    void addMessage();
    void removeMessage();

signals:
    void onMessageClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setCount(int count);

    int m_count = 1;
    QString m_deviceName;
    bool m_hovered = false;
    bool m_pressed = false;
};
