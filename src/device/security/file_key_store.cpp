#include "device/security/file_key_store.h"

#include "core/paths.h"
#include "device/security/crypto/digest.h"
#include "device/security/crypto/ec_key_pair.h"
#include "device/security/crypto/random.h"
#include "device/security/streams/file_streams.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace {

/// Room for a key of any algorithm, so that a foreign one is recognised as such.
constexpr size_t kMaxKeyFileSize = 16 * 1024;

/// The store reports what failed in its own words, whatever the library said.
template <typename Operation>
auto failingAs(const char* failure, Operation operation)
{
    try {
        return operation();
    } catch (const std::exception&) {
        throw std::runtime_error(failure);
    }
}

class EcSignature : public Signature {
public:
    explicit EcSignature(const EcKeyPair& pair)
        : m_pair(pair)
    {
    }

    void update(ByteView data) override
    {
        failingAs("hash updata fail", [&] { m_hash.value().update(data); });
    }

    bytes sign() override
    {
        const safe_bytes digest = failingAs("hash fail", [&] { return m_hash.value().finish(); });
        m_hash.reset();
        return failingAs("sign fail",
                         [&] { return m_pair.signDigest(digest, *PlatformHmacDrbgRandom::instance()); });
    }

private:
    EcKeyPair m_pair;
    std::optional<Sha256> m_hash{std::in_place}; ///< empty once used
};

class StoredEccKey : public EccKey {
public:
    explicit StoredEccKey(const EcKeyPair& pair)
        : m_pair(pair)
    {
    }

    std::shared_ptr<EccKey> toEccKey() override { return std::make_shared<StoredEccKey>(m_pair); }

    std::unique_ptr<Signature> createSignature() override
    {
        return failingAs("Fail to create hash", [&] { return std::make_unique<EcSignature>(m_pair); });
    }

    bytes exportPublicKey() override
    {
        return failingAs("export public failt", [&] { return m_pair.publicKey().encode(); });
    }

private:
    EcKeyPair m_pair;
};

class ForeignKey : public GeneralKey {
public:
    std::shared_ptr<EccKey> toEccKey() override { throw std::invalid_argument("Not a ecc key"); }
};

} // namespace

FileKeyStore::FileKeyStore(QString directory, Random& random)
    : m_directory(std::move(directory))
    , m_random(random)
{
}

KeyStore& FileKeyStore::instance()
{
    static FileKeyStore store(QDir(dataRootDir()).filePath("keys"), *PlatformHmacDrbgRandom::instance());
    return store;
}

std::shared_ptr<EccKey> FileKeyStore::create(const std::string& name, const std::string& curve)
{
    constexpr auto kCreateFailed = "Failed to create ec key pair";
    const std::lock_guard lock(m_createMutex);
    if (curve != "secp256r1" || QFile::exists(pathOf(name)) || !platform::ensurePrivateFolder(m_directory))
        throw std::runtime_error(kCreateFailed);

    const EcKeyPair pair
        = failingAs(kCreateFailed, [&] { return EcKeyPair::generate(*MbedtlsCurve::secp256r1(), m_random); });
    failingAs("Failed to final ec key pair", [&] {
        FileBinaryOutputStream file(pathOf(name));
        file.write(pair.privateKeyDer());
        file.flush();
    });
    return std::make_shared<StoredEccKey>(pair);
}

std::shared_ptr<GeneralKey> FileKeyStore::open(const std::string& name)
{
    const std::optional<EcKeyPair> pair = failingAs("Failed to open key", [&] {
        safe_bytes der(kMaxKeyFileSize);
        der.resize(FileBinaryInputStream(pathOf(name)).read(der));
        return EcKeyPair::parsePrivateKey(*MbedtlsCurve::secp256r1(), der);
    });
    if (!pair)
        return std::make_shared<ForeignKey>();
    return std::make_shared<StoredEccKey>(*pair);
}

void FileKeyStore::remove(const std::string& name)
{
    if (!QFile::remove(pathOf(name)) && QFile::exists(pathOf(name)))
        throw std::runtime_error("Failed to delete key");
}

QString FileKeyStore::pathOf(const std::string& name) const
{
    return pathInside(m_directory, name + ".der");
}
