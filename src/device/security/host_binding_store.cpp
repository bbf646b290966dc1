#include "device/security/host_binding_store.h"

#include "core/paths.h"
#include "device/security/crypto/digest.h"
#include "device/security/crypto/random.h"
#include "device/security/file_key_store.h"
#include "device/security/protocol_errors.h"
#include "device/security/streams/file_streams.h"

#include <QDebug>

namespace {

// The file: the magic, the host random, the registration random, the binding key and the stick's point, then
// the SHA-256 of the serial's bytes and all that comes before it in the file.
constexpr std::string_view kMagic = "TXBIND01";
constexpr size_t kBindingKeySize = 32;
constexpr size_t kContentSize = kMagic.size() + 2 * kBindingRandomSize + kBindingKeySize + kEncodedPointSize;

safe_bytes readSecret(BinaryIStream& input, size_t size)
{
    safe_bytes secret(size);
    input.readExactly(secret);
    return secret;
}

safe_bytes drawSecret(Random& random)
{
    safe_bytes secret(kBindingRandomSize);
    random.fill(secret.data(), secret.size());
    return secret;
}

} // namespace

HostBindingStore::HostBindingStore(std::string serial, const QString& directory, KeyStore& keyStore,
                                   Random& random)
    : m_serial(std::move(serial))
    , m_keyName("vorda_" + m_serial + "_auth_key_h")
    , m_path(pathInside(directory, m_serial + ".binding"))
    , m_keyStore(keyStore)
    , m_random(random)
{
    reload();
}

HostBindingStore::HostBindingStore(const QString& serial)
    : HostBindingStore(serial.toStdString(), dataRootDir(), FileKeyStore::instance(),
                       *PlatformHmacDrbgRandom::instance())
{
}

void HostBindingStore::reload()
{
    forget();
    if (!QFile::exists(m_path))
        return;
    try {
        m_keyStore.open(m_keyName)->toEccKey();
        m_record = readFile();
        m_state = State::Bound;
    } catch (const std::exception& error) {
        qWarning() << "Ignoring the unusable binding" << m_path << ':' << error.what();
    }
}

void HostBindingStore::forgetKeyWithoutBinding()
{
    if (m_state != State::None || QFile::exists(m_path))
        return;
    try {
        m_keyStore.remove(m_keyName);
    } catch (const std::exception& error) {
        qWarning() << "Cannot delete the key that no binding of" << m_path << "uses:" << error.what();
    }
}

void HostBindingStore::createHostKey()
{
    requireState(m_state == State::None);
    m_keyStore.create(m_keyName, "secp256r1");
    m_record.hostRandom = drawSecret(m_random);
    m_record.registrationRandom = drawSecret(m_random);
    m_state = State::KeyCreated;
}

void HostBindingStore::completeBinding(ByteView stickPoint, ByteView stickRandom)
{
    requireState(m_state == State::KeyCreated);
    Record record = m_record;
    record.stickPoint = MbedtlsCurve::secp256r1()->decodePoint(stickPoint);

    SecureMemoryOutputStream randoms;
    randoms.write(record.hostRandom);
    randoms.write(stickRandom);
    record.bindingKey = hkdfSha256({}, randoms.buffer(), asBytes("RandomizeKey"), kBindingKeySize);

    writeFile(record);
    m_record = std::move(record);
    m_state = State::Bound;
}

void HostBindingStore::deleteHostKey()
{
    forget();
    const bool fileIsGone = QFile::remove(m_path) || !QFile::exists(m_path);
    m_keyStore.remove(m_keyName);
    if (!fileIsGone)
        throw std::runtime_error("cannot delete " + m_path.toStdString());
}

const safe_bytes& HostBindingStore::hostRandom() const
{
    requireState(m_state != State::None);
    return m_record.hostRandom;
}

const safe_bytes& HostBindingStore::registrationRandom() const
{
    requireState(m_state != State::None);
    return m_record.registrationRandom;
}

bytes HostBindingStore::hostPublicKey() const
{
    requireState(m_state != State::None);
    return m_keyStore.open(m_keyName)->toEccKey()->exportPublicKey();
}

bytes HostBindingStore::signAsHost(ByteView data) const
{
    requireState(isBound());
    const std::unique_ptr<Signature> signature = m_keyStore.open(m_keyName)->toEccKey()->createSignature();
    signature->update(data);
    return signature->sign();
}

const MbedtlsPoint& HostBindingStore::stickPoint() const
{
    requireState(isBound());
    return *m_record.stickPoint;
}

const safe_bytes& HostBindingStore::bindingKey() const
{
    requireState(isBound());
    return m_record.bindingKey;
}

HostBindingStore::Record HostBindingStore::readFile() const
{
    FileBinaryInputStream file(m_path);
    const safe_bytes content = readSecret(file, kContentSize);
    if (!constantTimeEqual(file.readBytes(kSha256Size), checksum(content)))
        throw std::runtime_error("wrong checksum");

    BorrowedMemoryInputStream input(content);
    if (!constantTimeEqual(input.readBytes(kMagic.size()), asBytes(kMagic)))
        throw std::runtime_error("unknown format");
    return {.hostRandom = readSecret(input, kBindingRandomSize),
            .registrationRandom = readSecret(input, kBindingRandomSize),
            .bindingKey = readSecret(input, kBindingKeySize),
            .stickPoint = MbedtlsCurve::secp256r1()->decodePoint(input.readBytes(kEncodedPointSize))};
}

void HostBindingStore::writeFile(const Record& record) const
{
    SecureMemoryOutputStream content;
    content.write(asBytes(kMagic));
    content.write(record.hostRandom);
    content.write(record.registrationRandom);
    content.write(record.bindingKey);
    content.write(record.stickPoint->encode());

    FileBinaryOutputStream file(m_path);
    file.write(content.buffer());
    file.write(checksum(content.buffer()));
    file.flush();
}

safe_bytes HostBindingStore::checksum(ByteView content) const
{
    return Sha256().update(asBytes(m_serial)).update(content).finish();
}

void HostBindingStore::forget()
{
    m_state = State::None;
    m_record = {};
}
