/*
 * Wraps OpenSSL in functions that take and return byte arrays: hashes, key derivation, AES-GCM,
 * arithmetic on two elliptic curves, and ECDSA signatures. Failed operations go through check()
 * and throw, while a forged frame, an undecodable point in normalise() or a wrong signature is an
 * ordinary result. OpenSSL objects live in owning pointers for the length of a call. Points are
 * handed out uncompressed and scalars as 32 big-endian bytes, so the results of one function fit
 * the next.
 */
#include "crypto.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace crypto {
namespace {

constexpr int kIvSize = 12;
constexpr int kTagSize = 16;
constexpr int kScalarSize = 32;
// A format byte and two coordinates of 32 bytes: 1 + 32 + 32.
constexpr int kPointSize = 65;

// A negative number converts to true, so a result that can be negative has to be compared before
// it is passed here.
void check(bool succeeded)
{
    if (!succeeded)
        throw std::invalid_argument("OpenSSL refused an operation");
}

// Takes ownership and throws on null, so the pointers it returns need no check of their own.
template <typename T>
auto own(T* object, void (*release)(T*))
{
    check(object);
    return std::unique_ptr<T, void (*)(T*)>(object, release);
}

const uchar* in(const QByteArray& data)
{
    return reinterpret_cast<const uchar*>(data.constData());
}

// data() detaches a shared array first, so writing here does not change other copies. The size
// must be right beforehand.
uchar* out(QByteArray& data)
{
    return reinterpret_cast<uchar*>(data.data());
}

auto number(const QByteArray& bigEndian)
{
    return own(BN_bin2bn(in(bigEndian), int(bigEndian.size()), nullptr), BN_free);
}

// Pads on the left: 5 becomes 31 zero bytes and a 5. A value that needs more than 32 bytes throws.
QByteArray scalarBytes(const BIGNUM* value)
{
    QByteArray result(kScalarSize, 0);
    check(BN_bn2binpad(value, out(result), kScalarSize) == kScalarSize);
    return result;
}

class Group {
public:
    explicit Group(int id)
        : m_group(own(EC_GROUP_new_by_curve_name(id), EC_GROUP_free))
    {
    }

    operator const EC_GROUP*() const { return m_group.get(); }
    auto newPoint() const { return own(EC_POINT_new(*this), EC_POINT_free); }

    // Takes compressed and uncompressed points, and throws if the bytes do not give a point on the
    // curve.
    auto decode(const QByteArray& encoded) const
    {
        auto point = newPoint();
        check(EC_POINT_oct2point(*this, point.get(), in(encoded), size_t(encoded.size()), nullptr));
        return point;
    }

    // The point at infinity has an encoding of a single byte, so it fails the size check and
    // throws. That is how a multiplication by zero or the sum of a point and its negative ends.
    QByteArray encode(const EC_POINT* point) const
    {
        QByteArray encoded(kPointSize, 0);
        check(
            EC_POINT_point2oct(*this, point, POINT_CONVERSION_UNCOMPRESSED, out(encoded), kPointSize, nullptr)
            == kPointSize);
        return encoded;
    }

private:
    std::unique_ptr<EC_GROUP, void (*)(EC_GROUP*)> m_group;
};

// Without a scalar the key can only verify; with one it can also sign. The point has to belong to
// the scalar, which sign() ensures by computing it.
auto p256Key(const QByteArray& point, const BIGNUM* scalar = nullptr)
{
    const auto builder = own(OSSL_PARAM_BLD_new(), OSSL_PARAM_BLD_free);
    OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, SN_X9_62_prime256v1, 0);
    OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, in(point), size_t(point.size()));
    if (scalar)
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar);
    const auto parameters = own(OSSL_PARAM_BLD_to_param(builder.get()), OSSL_PARAM_free);

    const auto context = own(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    check(EVP_PKEY_fromdata_init(context.get()) == 1
          && EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_KEYPAIR, parameters.get()) == 1);
    return own(key, EVP_PKEY_free);
}

} // namespace

QByteArray random(qsizetype size)
{
    QByteArray result(size, 0);
    check(RAND_bytes(out(result), int(size)) == 1);
    return result;
}

QByteArray sha256(const QByteArray& data)
{
    QByteArray digest(32, 0);
    check(EVP_Digest(in(data), size_t(data.size()), out(digest), nullptr, EVP_sha256(), nullptr));
    return digest;
}

QByteArray hmac(const QByteArray& key, const QByteArray& data)
{
    QByteArray mac(32, 0);
    check(HMAC(EVP_sha256(), in(key), int(key.size()), in(data), size_t(data.size()), out(mac), nullptr));
    return mac;
}

// The first HMAC condenses the secret into a key, and the loop stretches it. Each block covers the
// one before it, which is empty in the first round. For 42 bytes, two rounds give 64, of which the
// first 42 are returned.
QByteArray hkdf(const QByteArray& salt, const QByteArray& secret, const QByteArray& info, qsizetype size)
{
    const QByteArray key = hmac(salt, secret);
    QByteArray result;
    for (char index = 1; result.size() < size; ++index)
        result += hmac(key, result.right(32) + info + index);
    return result.left(size);
}

QByteArray scrypt(const QByteArray& password, const QByteArray& salt, quint32 N, quint32 r, quint32 p,
                  qsizetype size)
{
    // OpenSSL refuses parameters that need more than this. The need is roughly 128 * N * r bytes:
    // N = 32768 and r = 8 take 32 MiB.
    constexpr uint64_t kMaxMemory = 1 << 30;
    QByteArray hash(size, 0);
    check(EVP_PBE_scrypt(password.constData(), size_t(password.size()), in(salt), size_t(salt.size()), N, r,
                         p, kMaxMemory, out(hash), size_t(size)));
    return hash;
}

// The result is the IV, the ciphertext and the tag, so 100 bytes become 12 + 100 + 16 = 128. The
// key must have 32 bytes, as its size is not passed on.
QByteArray seal(const QByteArray& key, const QByteArray& plaintext)
{
    // Must be new for each frame: GCM loses its protection if an IV repeats under the same key.
    const QByteArray iv = random(kIvSize);
    QByteArray text = plaintext;
    QByteArray tag(kTagSize, 0);
    int size = 0;
    const auto cipher = own(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // In GCM the final step writes no text, so the tag's buffer merely serves as a valid pointer
    // there. The tag can be fetched only after it.
    check(EVP_EncryptInit(cipher.get(), EVP_aes_256_gcm(), in(key), in(iv))
          && EVP_EncryptUpdate(cipher.get(), out(text), &size, in(plaintext), int(plaintext.size()))
          && EVP_EncryptFinal(cipher.get(), out(tag), &size)
          && EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out(tag)));
    return iv + text + tag;
}

// Tells two failures apart: a frame of 28 bytes or fewer throws, while a tag that does not match
// gives no value.
std::optional<QByteArray> unseal(const QByteArray& key, const QByteArray& frame)
{
    check(frame.size() > kIvSize + kTagSize);
    QByteArray text(frame.size() - kIvSize - kTagSize, 0);
    QByteArray tag = frame.right(kTagSize);
    int size = 0;
    const auto cipher = own(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // The IV is read from the front of the frame. The tag has to be set before the final step,
    // which compares it.
    check(EVP_DecryptInit(cipher.get(), EVP_aes_256_gcm(), in(key), in(frame))
          && EVP_DecryptUpdate(cipher.get(), out(text), &size, in(frame) + kIvSize, int(text.size()))
          && EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, out(tag)));
    // The text is already decrypted here but not yet authenticated, so it must not leave the
    // function before this succeeds.
    if (EVP_DecryptFinal(cipher.get(), out(tag), &size) != 1)
        return std::nullopt;
    return text;
}

Curve Curve::secp256k1()
{
    return Curve(NID_secp256k1);
}

Curve Curve::p256()
{
    return Curve(NID_X9_62_prime256v1);
}

// Takes a number of any length and returns its remainder modulo the group's order, which may be
// zero. The temporary group lives until the end of the statement, and so does the order that it
// owns.
QByteArray Curve::reduce(const QByteArray& value) const
{
    const auto result = number(value);
    check(BN_nnmod(result.get(), result.get(), EC_GROUP_get0_order(Group(m_id)),
                   own(BN_CTX_new(), BN_CTX_free).get()));
    return scalarBytes(result.get());
}

QByteArray Curve::timesGenerator(const QByteArray& scalar) const
{
    const Group group(m_id);
    return times(scalar, group.encode(EC_GROUP_get0_generator(group)));
}

QByteArray Curve::times(const QByteArray& scalar, const QByteArray& point) const
{
    const Group group(m_id);
    const auto result = group.newPoint();
    // The null stands for the generator's factor, so only the given point is multiplied.
    check(
        EC_POINT_mul(group, result.get(), nullptr, group.decode(point).get(), number(scalar).get(), nullptr));
    return group.encode(result.get());
}

// Also works for two equal points, which OpenSSL then doubles.
QByteArray Curve::add(const QByteArray& a, const QByteArray& b) const
{
    const Group group(m_id);
    const auto sum = group.newPoint();
    check(EC_POINT_add(group, sum.get(), group.decode(a).get(), group.decode(b).get(), nullptr));
    return group.encode(sum.get());
}

QByteArray Curve::negate(const QByteArray& point) const
{
    const Group group(m_id);
    const auto result = group.decode(point);
    check(EC_POINT_invert(group, result.get(), nullptr));
    return group.encode(result.get());
}

// Accepts a compressed point of 33 bytes as well and returns the form with 65. It does not use
// decode(), which would throw on bad bytes.
std::optional<QByteArray> Curve::normalise(const QByteArray& point) const
{
    const Group group(m_id);
    const auto decoded = group.newPoint();
    if (!EC_POINT_oct2point(group, decoded.get(), in(point), size_t(point.size()), nullptr))
        return std::nullopt;
    return group.encode(decoded.get());
}

// Hashes the data itself, so callers pass the message and not a digest. The result is r and s, 32
// bytes each.
QByteArray sign(const QByteArray& scalar, const QByteArray& data)
{
    const auto key = p256Key(Curve::p256().timesGenerator(scalar), number(scalar).get());
    const auto context = own(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The key's size is only the upper limit for a DER signature; signing sets the real length in
    // size.
    QByteArray der(EVP_PKEY_get_size(key.get()), 0);
    auto size = size_t(der.size());
    check(EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1
          && EVP_DigestSign(context.get(), out(der), &size, in(data), size_t(data.size())) == 1);

    // Parsing moves the pointer, hence the separate variable. DER numbers vary in length, and
    // scalarBytes() brings them back to 32 bytes.
    const uchar* cursor = in(der);
    const auto signature = own(d2i_ECDSA_SIG(nullptr, &cursor, long(size)), ECDSA_SIG_free);
    return scalarBytes(ECDSA_SIG_get0_r(signature.get())) + scalarBytes(ECDSA_SIG_get0_s(signature.get()));
}

bool verify(const QByteArray& point, const QByteArray& data, const QByteArray& signature)
{
    const auto pair = own(ECDSA_SIG_new(), ECDSA_SIG_free);
    // The signature takes over both numbers, so they are released from their owners; otherwise
    // they would be freed twice.
    ECDSA_SIG_set0(pair.get(), number(signature.left(kScalarSize)).release(),
                   number(signature.mid(kScalarSize)).release());
    // The first call only measures. The second writes and moves the cursor to the end, so the
    // array itself is used afterwards.
    QByteArray der(i2d_ECDSA_SIG(pair.get(), nullptr), 0);
    uchar* cursor = out(der);
    i2d_ECDSA_SIG(pair.get(), &cursor);

    const auto context = own(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // A point that OpenSSL does not accept as a key throws here, while a signature that does not
    // match returns false below.
    check(EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, p256Key(point).get()) == 1);
    return EVP_DigestVerify(context.get(), in(der), size_t(der.size()), in(data), size_t(data.size())) == 1;
}

} // namespace crypto
