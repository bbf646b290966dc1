#pragma once

#include "core/safe_bytes.h"

#include <QList>
#include <QString>

class QIODevice;
class ZipWriter;

struct FeedbackPicture {
    QString path;
    QByteArray data;
};

/// Fills the archive that goes with a feedback report. What comes from this computer is encrypted with
/// AES-256-GCM, as nonce, ciphertext and tag, under the ECDH secret of a fresh key and the server's.
/// Everything is streamed. Failures and FeedbackCanceled are thrown.
class FeedbackArchive {
public:
    /// Writes the entry with the fresh public key.
    explicit FeedbackArchive(ZipWriter& zip);

    /// The files named *.log, each compressed before it is encrypted.
    void addClientLogs(const QString& folder);
    /// Copies the entries of another archive as they are.
    void addDeviceLogArchive(const QString& path);
    void addPictures(const QList<FeedbackPicture>& pictures);

private:
    enum class Compression { None, Zlib };

    void addEncryptedEntry(const QString& name, QIODevice& source, Compression compression);

    ZipWriter& m_zip;
    safe_bytes m_key;
};
