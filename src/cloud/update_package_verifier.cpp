#include "cloud/update_package_verifier.h"

#include "core/log_text.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonDocument>

#include <mbedtls/error.h>

#include <array>
#include <stdexcept>

namespace {

constexpr char kListName[] = "file_list.json";
constexpr char kSignatureName[] = "signature.bin";
constexpr qint64 kMaxSignatureBytes = 1024; // a true one has at most 72

[[noreturn]] void fail(const QString& reason)
{
    throw std::runtime_error(reason.toStdString());
}

QString libraryError(int code)
{
    std::array<char, 256> text{};
    mbedtls_strerror(code, text.data(), text.size());
    return QString("%1(%2)").arg(text.data()).arg(code);
}

QByteArray readSignature(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("Failed to open signature file" + path);
    const QByteArray signature = file.read(kMaxSignatureBytes);
    if (signature.isEmpty())
        fail("signature data is empty");
    return signature;
}

} // namespace

UpdatePackageVerifier::UpdatePackageVerifier(const QDir& updateDir, bytes publicKeyDer)
    : m_updateDir(updateDir.absolutePath())
    , m_publicKeyDer(std::move(publicKeyDer))
{
}

void UpdatePackageVerifier::verify()
{
    if (!loadPublicKey())
        fail("Get the public key failed");

    QFile list(m_updateDir.filePath(kListName));
    verifySignature(list.fileName());
    if (!list.open(QIODevice::ReadOnly))
        fail("Failed to open list file" + list.fileName());
    if (!readFileList(list))
        fail("Parse file data failed");

    verifyFiles(m_updateDir);
    if (!allFilesFound())
        fail("There are unverified files");
}

bool UpdatePackageVerifier::loadPublicKey()
{
    const int result
        = m_publicKeyDer.empty()
              ? MBEDTLS_ERR_PK_KEY_INVALID_FORMAT
              : mbedtls_pk_parse_public_key(m_publicKey.get(), m_publicKeyDer.data(), m_publicKeyDer.size());
    if (result != 0)
        qCritical().noquote() << "Failed to parse public key" << libraryError(result);
    return result == 0;
}

void UpdatePackageVerifier::verifySignature(const QString& listPath)
{
    try {
        const bytes digest = toBytes(sha256OfFile(listPath));
        const bytes signature = toBytes(readSignature(m_updateDir.filePath(kSignatureName)));
        const int result = mbedtls_pk_verify(m_publicKey.get(), MBEDTLS_MD_SHA256, digest.data(),
                                             digest.size(), signature.data(), signature.size());
        if (result != 0)
            fail("Signature verification failed:" + libraryError(result));
    } catch (const std::exception& error) {
        qCritical() << "verify " << listPath << "Signature failed:" << logText(error.what());
        throw;
    }
}

bool UpdatePackageVerifier::readFileList(QIODevice& device)
{
    const QByteArray text = device.readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (document.isObject()) {
        m_fileList = document.object();
        return true;
    }

    QString reason = "data is not object";
    if (text.isEmpty())
        reason = "file is empty";
    else if (document.isNull())
        reason = "json parse error" + error.errorString();
    qCritical().noquote() << "get file data failed:" << logText(reason);
    return false;
}

void UpdatePackageVerifier::verifyFiles(const QDir& folder)
{
    try {
        // A folder that cannot be listed would look empty.
        if (!folder.isReadable())
            fail("cannot list folder:" + folder.path());
        const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        for (const QFileInfo& entry : folder.entryInfoList(everything))
            verifyEntry(entry);
    } catch (const std::exception& error) {
        qCritical() << "verification file hash failed:" << logText(error.what());
        throw;
    }
}

void UpdatePackageVerifier::verifyEntry(const QFileInfo& entry)
{
    const QString relativePath = m_updateDir.relativeFilePath(entry.filePath());
    if (entry.isSymLink() || !(entry.isFile() || entry.isDir()))
        fail("not a regular file or folder:" + relativePath);
    if (entry.isDir())
        return verifyFiles(entry.filePath());

    if (relativePath != kListName && relativePath != kSignatureName) {
        const QByteArray expected = QByteArray::fromHex(m_fileList.value(relativePath).toString().toLatin1());
        if (expected.isEmpty())
            fail("data not has hash:" + relativePath);
        if (sha256OfFile(entry.filePath()) != expected)
            fail("hash not equal" + entry.filePath());
    }
    m_fileList.remove(relativePath);
}

bool UpdatePackageVerifier::allFilesFound() const
{
    for (const QString& path : m_fileList.keys())
        qCritical() << "lost file==>" << logText(path);
    return m_fileList.isEmpty();
}

QByteArray sha256OfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("open the pending verification file failed");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        fail("read the pending verification file failed");
    return hash.result();
}
