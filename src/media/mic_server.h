#pragma once

#include <QAudioDevice>
#include <QObject>
#include <QSharedPointer>

#include <memory>

class MicServerThread;

/// Lends the computer's microphone to the device as AAC packets while the device asks for it, however long
/// the sound server takes to give it. Create and use it on the session's thread, which it never holds: the
/// capture runs on a thread of its own.
class MicServer : public QObject {
    Q_OBJECT

public:
    MicServer();
    ~MicServer() override;

public slots:
    void onInputDeviceChanged(QSharedPointer<const QAudioDevice> device);
    void onMicStateChanged(bool enable);

signals:
    /// Each capture begins with the codec configuration (flag 2); sound follows with flag 1.
    void sigPacketReady(QSharedPointer<const QByteArray> packet, uint64_t pts, uint32_t flag);

private:
    const std::unique_ptr<MicServerThread> m_thread;
};
