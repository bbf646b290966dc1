/*
 * Opens a feedback archive as its receiver would. The first entry is the sender's ephemeral public
 * key; with the receiver's private key it gives the secret that decrypts the entries under
 * client/. Those under client/windows/ are uncompressed as well. The openssl and unzip programs do
 * part of the work, and a failure of either is thrown as an exception.
 */
#include "archive_reader.h"

#include "signed_package.h"
#include "support/files.h"
#include "support/run.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

QByteArray outputOf(const QString& program, const QStringList& arguments)
{
    const RunResult result = run(program, arguments);
    if (!result.succeeded())
        throw std::runtime_error((result.output + result.errors).toStdString());
    return result.output;
}

// The derived secret is used as the AES-256 key as it is, so it must be 32 bytes long.
QByteArray sharedSecret(const QByteArray& ephemeralKeyDer)
{
    const QString folder = makeTempFolder();
    writeFile(folder + "/own", privateKeyDer(feedbackScalar()));
    writeFile(folder + "/peer", ephemeralKeyDer);
    return outputOf("openssl", {"pkeyutl", "-derive", "-keyform", "DER", "-inkey", folder + "/own",
                                "-peerform", "DER", "-peerkey", folder + "/peer"});
}

uchar* raw(QByteArray& data)
{
    return reinterpret_cast<uchar*>(data.data());
}

// An entry is a 12-byte nonce, the text and a 16-byte tag, so 100 bytes hold 72 of text. The key
// is taken by value because raw() needs data it may change.
QByteArray decrypt(QByteArray key, const QByteArray& entry)
{
    QByteArray nonce = entry.left(kNonceSize);
    QByteArray text = entry.mid(kNonceSize, entry.size() - kNonceSize - kTagSize);
    QByteArray tag = entry.right(kTagSize);
    const std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> cipher(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    int size = 0;
    // The tag has to be set before the final step, which checks it. Decryption works in place, as
    // GCM text is as long as its plain form.
    if (!EVP_DecryptInit(cipher.get(), EVP_aes_256_gcm(), raw(key), raw(nonce))
        || !EVP_DecryptUpdate(cipher.get(), raw(text), &size, raw(text), static_cast<int>(text.size()))
        || !EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data())
        || !EVP_DecryptFinal(cipher.get(), raw(text) + size, &size))
        throw std::runtime_error("an entry fails its tag");
    return text;
}

} // namespace

QByteArray openEntry(const QString& name, const QByteArray& entry, const QByteArray& ephemeralKeyDer)
{
    // The size put in front below is 65536, big-endian; qUncompress enlarges its buffer if the
    // data needs more.
    const QByteArray plain = decrypt(sharedSecret(ephemeralKeyDer), entry);
    // qUncompress wants a guess of the size in front.
    return name.startsWith("client/windows/") ? qUncompress(QByteArray::fromHex("00010000") + plain) : plain;
}

ArchiveEntries readFeedbackArchive(const QString& path)
{
    QStringList names = QString(outputOf("unzip", {"-Z1", path})).split('\n', Qt::SkipEmptyParts);
    // For an empty list value(0) is an empty string, so that throws too.
    if (names.value(0) != "client/ephemeralKey")
        throw std::runtime_error("the key is not the first entry");
    // takeFirst() also removes the key from the names, so the loop does not try to decrypt it.
    const QByteArray key = outputOf("unzip", {"-p", path, names.takeFirst()});

    ArchiveEntries entries;
    for (const QString& name : names) {
        const QByteArray entry = outputOf("unzip", {"-p", path, name});
        // Entries outside client/ are returned as they are stored.
        entries.append({name, name.startsWith("client/") ? openEntry(name, entry, key) : entry});
    }
    return entries;
}
