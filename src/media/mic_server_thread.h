#pragma once

#include <QAudioDevice>
#include <QSharedPointer>
#include <QThread>

#include <memory>

class AacEncoderDevice;
class QAudioSource;

/// Captures and encodes the microphone, on the thread that created it.
/// The thread that it starts only looks up the default input, which can take a while.
class MicServerThread : public QThread {
    Q_OBJECT

public:
    MicServerThread();
    ~MicServerThread() override;

    /// A switch-on that comes before the default input is known takes effect when it is.
    void onMicStateChanged(bool enable);
    void onInputDeviceChanged(QSharedPointer<const QAudioDevice> device);

signals:
    void sigPacketReady(QSharedPointer<const QByteArray> packet, uint64_t pts, uint32_t flag);
    void sigPacketNotReady();

protected:
    void run() override;

private:
    void adoptDefaultDevice(const QAudioDevice& device);
    void startIfWanted();
    bool startCapture();
    void stopCapture();

    QSharedPointer<const QAudioDevice> m_device;
    bool m_deviceChosen = false;
    bool m_wanted = false;
    std::unique_ptr<AacEncoderDevice> m_encoder;
    std::unique_ptr<QAudioSource> m_source; // null unless capturing
};
