/*
 * Fills a feedback archive with logs and pictures. The constructor makes a fresh key pair, stores
 * its public half and derives the one secret that encrypts the entries from this computer. Those
 * entries pass through `addEncryptedEntry`, while the entries of the device log archive are copied
 * without it.
 */
#include "cloud/feedback_archive.h"

#include "cloud/archive_streams.h"
#include "cloud/built_in_keys.h"
#include "cloud/cancellation.h"
#include "cloud/zip_writer.h"
#include "device/security/crypto/ec_key_pair.h"
#include "device/security/crypto/mbedtls_cipher.h"
#include "device/security/crypto/random.h"

#include <QBuffer>
#include <QDir>

#include <quazip.h>
#include <quazipfile.h>

namespace {

constexpr size_t kFileChunkBytes = 131072;
constexpr size_t kDeviceChunkBytes = 65536;

void copy(QIODevice& source, BinaryOStream& target, size_t chunkBytes)
{
    bytes chunk(chunkBytes);
    // Zero ends the loop at the end of the data. An error is negative, so it enters the body and
    // is thrown there.
    while (const qint64 size = source.read(reinterpret_cast<char*>(chunk.data()), std::ssize(chunk))) {
        if (size < 0)
            throw IoError();
        // Checked for each chunk, so that a large file does not delay a cancellation until its
        // end.
        throwIfCanceled();
        target.write(ByteView(chunk).first(static_cast<size_t>(size)));
    }
}

} // namespace

FeedbackArchive::FeedbackArchive(ZipWriter& zip)
    : m_zip(zip)
{
    Random& random = *PlatformHmacDrbgRandom::instance();
    const EcKeyPair ephemeral = EcKeyPair::generate(*MbedtlsCurve::secp256r1(), random);
    // Stored unencrypted, because the server needs this key to compute the same secret. The
    // private half is gone once the constructor returns.
    m_zip.addEntry("client/ephemeralKey",
                   [&](BinaryOStream& entry) { entry.write(ephemeral.publicKeyDer()); });
    // The server uses the secret as it is, without a key derivation.
    m_key = computeEcdhSecret(ephemeral, feedbackServerKey(), random);
}

void FeedbackArchive::addClientLogs(const QString& folder)
{
    int number = 0;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        throwIfCanceled();
        QFile log(folder + '/' + name);
        // The number advances only for a log that was opened: with a.txt, b.log and c.log the
        // entries end in 0 and 1.
        if (name.endsWith(".log") && log.open(QIODevice::ReadOnly))
            addEncryptedEntry("client/windows/" + QString::number(number++), log, Compression::Zlib);
    }
}

void FeedbackArchive::addDeviceLogArchive(const QString& path)
{
    QuaZip source(path);
    if (!source.open(QuaZip::mdUnzip))
        return;
    for (bool more = source.goToFirstFile(); more; more = source.goToNextFile()) {
        throwIfCanceled();
        QuaZipFile log(&source);
        if (log.open(QIODevice::ReadOnly)) {
            m_zip.addEntry(source.getCurrentFileName(),
                           [&](BinaryOStream& entry) { copy(log, entry, kDeviceChunkBytes); });
        }
    }
}

void FeedbackArchive::addPictures(const QList<FeedbackPicture>& pictures)
{
    int number = 0;
    for (const FeedbackPicture& picture : pictures) {
        throwIfCanceled();
        QBuffer source;
        // QBuffer ignores new data while it is open, so this has to come before `open`.
        source.setData(picture.data);
        source.open(QIODevice::ReadOnly);
        // Only the text after the last dot survives from the user's path: a first picture shot.png
        // becomes client/img/user_0.png.
        const QString name = QString("client/img/user_%1.").arg(number++) + QFileInfo(picture.path).suffix();
        addEncryptedEntry(name, source, Compression::None);
    }
}

void FeedbackArchive::addEncryptedEntry(const QString& name, QIODevice& source, Compression compression)
{
    // All entries share one key, and GCM loses its protection if a nonce repeats under the same
    // key, so each entry draws its own.
    const bytes nonce = PlatformHmacDrbgRandom::instance()->randomBytes(MbedtlsCipher::kIvSize);
    MbedtlsCipher cipher(MbedtlsCipher::Direction::Encrypt, m_key);
    cipher.start(nonce);

    m_zip.addEntry(name, [&](BinaryOStream& entry) {
        // Goes straight to the entry, ahead of the ciphertext, because decryption has to start
        // with it.
        entry.write(nonce);
        CipherOutputStream encrypted(cipher, entry);
        if (compression == Compression::Zlib) {
            ZlibCompressStream compressed(encrypted);
            copy(source, compressed, kFileChunkBytes);
            // Must precede the cipher's finish: it still sends compressed bytes through the
            // cipher, and the tag has to cover them.
            compressed.finish();
        } else {
            copy(source, encrypted, kFileChunkBytes);
        }
        encrypted.finish(MbedtlsCipher::kTagSize);
    });
}
