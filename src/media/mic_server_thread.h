#pragma once

#include "media/sound_retry.h"

#include <QAudioDevice>
#include <QSharedPointer>
#include <QThread>

#include <memory>
#include <optional>

class AacEncoderDevice;

namespace platform {
class SoundCancellation;
class SoundStream;
} // namespace platform

/// Captures and encodes the microphone on a thread of its own: the sound server can be slow to answer, or
/// not answer at all. While the microphone is switched on, a capture that cannot be opened, or that the
/// server ends, is tried again for as long as it takes; each capture begins with the codec configuration.
/// Call its functions on its own thread; it lives there from its construction on.
class MicServerThread : public QThread {
    Q_OBJECT

public:
    MicServerThread();
    ~MicServerThread() override;

    void onMicStateChanged(bool enable);
    /// The device's `id` is the sound server's name for it; a null device leaves the microphone without
    /// one.
    void onInputDeviceChanged(QSharedPointer<const QAudioDevice> device);

signals:
    void sigPacketReady(QSharedPointer<const QByteArray> packet, uint64_t pts, uint32_t flag);

protected:
    void run() override;

private:
    void openIfWanted();
    /// Says why it could not.
    std::optional<QString> startCapture();
    void stopCapture();
    void onCaptureLost();
    void sendPacket(QSharedPointer<const QByteArray> packet, uint64_t pts, uint32_t flag);
    void sendConfigurationOnce();

    const std::shared_ptr<platform::SoundCancellation> m_cancellation; ///< by the destructor
    /// The server's name for the input; empty for its default one.
    std::optional<QByteArray> m_device = QByteArray();
    bool m_wanted = false;
    bool m_configurationSent = false; ///< in this capture
    std::unique_ptr<AacEncoderDevice> m_encoder;
    std::unique_ptr<platform::SoundStream> m_source; // null unless capturing
    SoundRetry m_retry;
};
