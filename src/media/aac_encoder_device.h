#pragma once

#include "media/ffmpeg.h"

#include <QIODevice>
#include <QSharedPointer>

/// Encodes the mono float samples written to it as AAC, one packet for every 1024.
/// Samples that do not fill a packet are lost with the object.
class AacEncoderDevice : public QIODevice {
    Q_OBJECT

public:
    static constexpr int kSampleRate = 44100;
    static constexpr uint32_t kAudioFlag = 1;
    static constexpr uint32_t kConfigFlag = 2;

    /// What the device needs before the first packet of a capture.
    static QByteArray configPacket();

    /// Throws `std::runtime_error` when the encoder cannot be set up.
    explicit AacEncoderDevice(QObject* parent = nullptr);

    /// How much is still needed to complete the current packet.
    qint64 bytesToWrite() const override;

signals:
    /// `pts` counts samples, as the encoder does: its lead-in puts the first packet at -1024.
    void sigPacketReady(QSharedPointer<const QByteArray> packet, uint64_t pts, uint32_t flag);

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    void openCodec();
    void allocateFrame();
    void encodeFrame();

    CodecContextPtr m_codec;
    PacketPtr m_packet;
    FramePtr m_frame;
    qint64 m_samplesSent = 0;
    qint64 m_filledBytes = 0; // not samples, for a write may end in the middle of one
};
