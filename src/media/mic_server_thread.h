#pragma once

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QSharedPointer>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class AacEncoderDevice;

namespace platform {
class SoundCancellation;
class SoundStream;
} // namespace platform

/// Captures and encodes the microphone on a thread of its own, which first looks up the default input: the
/// sound server can be slow to answer, or not answer at all. A capture that the server ends is opened again
/// until it is back, without a new configuration, as with another input.
/// Call its functions on its own thread; it lives there from its construction on.
class MicServerThread : public QThread {
    Q_OBJECT

public:
    MicServerThread();
    ~MicServerThread() override;

    /// A switch-on that comes before the default input is known takes effect when it is. Where no default
    /// input was found, a switch-on looks for it again.
    void onMicStateChanged(bool enable);
    /// The device's `id` is the sound server's name for it.
    void onInputDeviceChanged(QSharedPointer<const QAudioDevice> device);

signals:
    void sigPacketReady(QSharedPointer<const QByteArray> packet, uint64_t pts, uint32_t flag);
    void sigPacketNotReady();

protected:
    void run() override;

private:
    void adoptDefaultDevice(const QByteArray& name);
    void useDevice(std::optional<QByteArray> name);
    void startIfWanted();
    /// Says why it failed.
    std::optional<QString> startCapture();
    void stopCapture();
    void onCaptureLost();
    void reopenLostCapture();

    const std::shared_ptr<platform::SoundCancellation> m_cancellation; ///< by the destructor
    std::optional<QByteArray> m_device; ///< the server's name; empty where the computer has no input
    bool m_followsDefault = false;      ///< the device is the default input that the server named
    bool m_deviceChosen = false;
    bool m_wanted = false;
    std::unique_ptr<AacEncoderDevice> m_encoder;
    std::unique_ptr<platform::SoundStream> m_source; // null unless capturing
    QTimer m_reopenTimer;                            ///< runs while a lost capture waits for its server
    std::chrono::milliseconds m_reopenDelay;
    QElapsedTimer m_capturing; ///< since the capture last started
};
