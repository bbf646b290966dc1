#pragma once

#include <QObject>
#include <QPointF>
#include <QSize>

class Stick;

/// What the stick's operating system does with the host's set-up and input commands: it checks them,
/// answers, records them as events, and tells the other protocols.
class System : public QObject {
    Q_OBJECT

public:
    enum TouchAction { Down = 1, Move = 2, Up = 3 };
    /// IPv4 addresses in host byte order, as `QHostAddress` takes them.
    struct Network {
        quint32 address = 0x0A000002;
        quint32 netmask = 0xFF000000;
        quint32 gateway = 0x0A000001;
        int mtu = 1500;
    };

    explicit System(Stick& stick);

    QSize resolution() const { return m_resolution; }
    int rotation() const { return m_rotation; }
    bool isScreenStarted() const { return m_screenStarted; }
    Network network() const { return m_network; }

signals:
    /// Emitted after the streams have been closed, and before the host is answered.
    void serverReset();
    /// A server reset or a pull also stops the screen.
    void screenStartedChanged(bool started);
    void rotationChanged(int angle);
    void networkChanged();
    void touched(QPointF position, System::TouchAction action);
    void keyChanged(int key, bool down);

private:
    void addSetUpCommands();
    void addInputCommands();
    void onTouches(const QByteArray& records);
    void onKeys(const QByteArray& records);
    void onSensorValues(const QByteArray& record);
    void setScreenStarted(bool started);
    void rotate(int angle);

    Stick& m_stick;
    QSize m_resolution{1080, 1520};
    int m_rotation = 0;
    bool m_screenStarted = false;
    Network m_network;
};
