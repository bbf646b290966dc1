#pragma once

#include "cloud/built_in_keys.h"
#include "device/security/crypto/mbedtls_context.h"

#include <QDir>
#include <QJsonObject>

#include <mbedtls/pk.h>

/// Proves that a folder holds exactly what the maker signed: signature.bin signs file_list.json, and that
/// gives the SHA-256 digest of every other file. Serves one check.
class UpdatePackageVerifier {
public:
    explicit UpdatePackageVerifier(const QDir& updateDir, bytes publicKeyDer = updateKeyDer());

    /// Throws std::runtime_error with the reason.
    void verify();

private:
    bool loadPublicKey();
    void verifySignature(const QString& listPath);
    bool readFileList(QIODevice& device);
    void verifyFiles(const QDir& folder);
    void verifyEntry(const QFileInfo& entry);
    bool allFilesFound() const;

    const QDir m_updateDir;
    const bytes m_publicKeyDer;
    MbedtlsContext<mbedtls_pk_context, mbedtls_pk_init, mbedtls_pk_free> m_publicKey;
    QJsonObject m_fileList; ///< the files that the walk has yet to find
};

/// Throws std::runtime_error when the file cannot be read to its end.
QByteArray sha256OfFile(const QString& path);
