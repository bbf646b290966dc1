/*
 * Implements output streams that pass bytes along a chain: one deflates, one encrypts, and one
 * writes to a QIODevice. Each transforming stream holds back data until it is finished, so a chain
 * must be finished from its source end towards the device.
 */
#include "cloud/archive_streams.h"

#include "device/security/crypto/mbedtls_cipher.h"

#include <QIODevice>

#include <array>

namespace {

constexpr size_t kDeflateStepBytes = 16384;

} // namespace

ZlibCompressStream::ZlibCompressStream(BinaryOStream& next)
    : m_next(next)
{
    if (deflateInit(&m_stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("Failed to load zlib");
}

ZlibCompressStream::~ZlibCompressStream()
{
    deflateEnd(&m_stream);
}

void ZlibCompressStream::write(ByteView data)
{
    m_stream.next_in = const_cast<uint8_t*>(data.data()); // zlib only reads it
    m_stream.avail_in = static_cast<uInt>(data.size());
    drain(Z_NO_FLUSH);
}

void ZlibCompressStream::seek(size_t)
{
    throw std::runtime_error("Not supported");
}

void ZlibCompressStream::flush()
{
    // A sync flush pushes out all input taken so far but leaves the zlib stream open for more
    // writes.
    drain(Z_SYNC_FLUSH);
    m_next.flush();
}

void ZlibCompressStream::finish()
{
    drain(Z_FINISH);
    m_next.flush();
}

void ZlibCompressStream::drain(int flushMode)
{
    std::array<uint8_t, kDeflateStepBytes> output;
    // A completely filled buffer means zlib may hold more output, so the loop runs again. With
    // 40000 bytes pending it writes 16384, 16384 and 7232, then stops because space was left over.
    do {
        m_stream.next_out = output.data();
        m_stream.avail_out = output.size();
        deflate(&m_stream, flushMode);
        m_next.write(ByteView(output).first(output.size() - m_stream.avail_out));
    } while (m_stream.avail_out == 0);
}

CipherOutputStream::CipherOutputStream(MbedtlsCipher& cipher, BinaryOStream& next)
    : m_cipher(cipher)
    , m_next(next)
{
}

void CipherOutputStream::write(ByteView data)
{
    m_cipher.update(data, m_next);
}

void CipherOutputStream::seek(size_t)
{
    throw std::runtime_error("Not supported");
}

void CipherOutputStream::finish(size_t tagSize)
{
    m_cipher.finishWithTag(tagSize, m_next);
}

QIODeviceWrapper::QIODeviceWrapper(QIODevice& device)
    : m_device(device)
{
}

void QIODeviceWrapper::write(ByteView data)
{
    // A short write counts as a failure, since the missing bytes would leave a gap in the output.
    if (m_device.write(reinterpret_cast<const char*>(data.data()), std::ssize(data)) != std::ssize(data))
        throw IoError();
}

void QIODeviceWrapper::seek(size_t position)
{
    if (!m_device.seek(static_cast<qint64>(position)))
        throw IoError();
}
