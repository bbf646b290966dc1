#pragma once

#include "device/security/streams/binary_ostream.h"

#include <zlib.h>

#include <stdexcept>

class MbedtlsCipher;
class QIODevice;

// The links of the chain that carries a file into an archive. None owns what it writes to, and destroying
// one does not finish it.

/// A local file could not be read or written.
struct IoError : std::runtime_error {
    IoError()
        : std::runtime_error("io error")
    {
    }
};

class ZlibCompressStream final : public BinaryOStream {
public:
    explicit ZlibCompressStream(BinaryOStream& next);
    ~ZlibCompressStream() override;
    Q_DISABLE_COPY_MOVE(ZlibCompressStream)

    void write(ByteView data) override;
    void seek(size_t position) override;
    void flush() override;
    /// Ends the zlib stream; nothing may be written afterwards.
    void finish();

private:
    void drain(int flushMode);

    BinaryOStream& m_next;
    z_stream m_stream{};
};

class CipherOutputStream final : public BinaryOStream {
public:
    CipherOutputStream(MbedtlsCipher& cipher, BinaryOStream& next);

    void write(ByteView data) override;
    void seek(size_t position) override;
    /// Writes what the cipher still holds, and the tag.
    void finish(size_t tagSize);

private:
    MbedtlsCipher& m_cipher;
    BinaryOStream& m_next;
};

/// Throws IoError.
class QIODeviceWrapper final : public BinaryOStream {
public:
    explicit QIODeviceWrapper(QIODevice& device);

    void write(ByteView data) override;
    void seek(size_t position) override;

private:
    QIODevice& m_device;
};
