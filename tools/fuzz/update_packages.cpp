// The input is a downloaded archive, which is unpacked and verified. One that brings no signature has its
// file list signed here, so that the checks behind the signature are reached.

#include "cloud/update_package.h"
#include "cloud/update_package_verifier.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/watched_folder.h"
#include "support/files.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonDocument>

#include <openssl/ec.h>
#include <openssl/x509.h>
#include <quazip.h>
#include <quazipfile.h>

namespace {

// Extraction gets these limits, and checkUnpacked holds the result to the same 65536 bytes.
constexpr PackageLimits kLimits{.maxBytes = 64 * 1024, .maxEntries = 16};

/// Holds a key that no input can know.
class Maker {
public:
    // The first call only returns the length. The second writes and moves the pointer it is given
    // past the end, hence the separate variable.
    bytes publicKeyDer() const
    {
        bytes der(i2d_PUBKEY(m_key.get(), nullptr));
        uint8_t* out = der.data();
        i2d_PUBKEY(m_key.get(), &out);
        return der;
    }

    // The size asked for first is an upper bound, as a DER signature of an elliptic curve varies
    // in length. EVP_DigestSign sets the real size, and only that many bytes are returned.
    QByteArray sign(const QByteArray& text) const
    {
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                              EVP_MD_CTX_free);
        size_t size = EVP_PKEY_get_size(m_key.get());
        bytes signature(size);
        EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, m_key.get());
        EVP_DigestSign(context.get(), signature.data(), &size, asBytes(text).data(), text.size());
        return toByteArray(ByteView(signature).first(size));
    }

private:
    // Generated anew for each object, so what one Maker signs does not verify with the key of
    // another.
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key{EVP_EC_gen("P-256"), EVP_PKEY_free};
};

// Only a std::runtime_error counts as a refusal. Any other exception, such as std::bad_alloc,
// passes through to the caller.
bool succeeds(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

void checkUnpacked(const WatchedFolder& folder)
{
    qint64 size = 0;
    for (const QString& name : folder.entries()) {
        const QFileInfo entry(folder.path() + '/' + name);
        // Directories are exempt from the executable test, since the permission to enter them is
        // the same bit.
        check(!entry.isSymLink() && !(entry.isFile() && entry.isExecutable()),
              "only plain files are unpacked");
        size += entry.isFile() ? entry.size() : 0;
    }
    check(size <= kLimits.maxBytes, "the unpacked size is bounded");
}

void checkAllIsListed(const WatchedFolder& folder)
{
    const QDir root(folder.path());
    const QJsonObject digests = QJsonDocument::fromJson(readFile(root.filePath("file_list.json"))).object();
    for (const QString& name : folder.entries()) {
        const QString path = root.path() + '/' + name;
        // The list cannot hold its own digest, and the signature is made over the list, so neither
        // is looked up. A file that the list leaves out yields an empty value, which equals no
        // SHA-256 digest.
        if (QFileInfo(path).isFile() && name != "file_list.json" && name != "signature.bin") {
            check(QByteArray::fromHex(digests[name].toString().toLatin1()) == sha256OfFile(path),
                  "a package that passes holds only what was signed");
        }
    }
}

void run(ByteView input)
{
    static const Maker maker;
    const QTemporaryDir downloads;
    const QString package = downloads.filePath("package.zip");
    writeFile(package, toByteArray(input));

    const WatchedFolder folder;
    const bool unpacked = succeeds([&] { extractPackage(package, folder.path(), kLimits); });
    // Comes before the early return, so that what a refused archive has left behind is held to the
    // same rules.
    checkUnpacked(folder);
    if (!unpacked)
        return;

    const QDir root(folder.path());
    const bool bringsSignature = root.exists("signature.bin");
    if (!bringsSignature)
        writeFile(root.filePath("signature.bin"), maker.sign(readFile(root.filePath("file_list.json"))));
    if (succeeds([&] { UpdatePackageVerifier(root, maker.publicKeyDer()).verify(); })) {
        // The key is made in this process, so a signature that came with the input cannot be a
        // genuine one.
        check(!bringsSignature, "a forged signature is refused");
        checkAllIsListed(folder);
    }
}

// Takes the files by value because it adds the list to them. The digests are gathered first, so
// the list does not name itself.
QByteArray packageOf(QMap<QString, QByteArray> files, int method)
{
    QJsonObject digests;
    for (const QString& name : files.keys())
        digests[name] = QString(QCryptographicHash::hash(files[name], QCryptographicHash::Sha256).toHex());
    files["file_list.json"] = QJsonDocument(digests).toJson(QJsonDocument::Compact);

    QBuffer archive;
    QuaZip zip(&archive);
    zip.open(QuaZip::mdCreate);
    for (const QString& name : files.keys()) {
        QuaZipFile entry(&zip);
        entry.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, method);
        entry.write(files[name]);
    }
    zip.close();
    return archive.data();
}

QByteArrayList seeds()
{
    constexpr int kStored = 0;
    // The second package carries a signature by another key over another text, and the third a
    // name that climbs out of the folder. In the last, the content alone fills the 65536 bytes and
    // the list comes on top; deflating keeps the archive small.
    return {packageOf({{"updater", "#!/bin/sh\n"}, {"lib/data", "data"}}, kStored),
            packageOf({{"updater", "#!/bin/sh\n"}, {"signature.bin", Maker().sign("other")}}, kStored),
            packageOf({{"a/../../secret", "gone"}}, kStored),
            packageOf({{"large", QByteArray(kLimits.maxBytes, 'x')}}, Z_DEFLATED)};
}

} // namespace

const FuzzTarget kUpdatePackages{"update_packages", run, seeds};
