/*
 * Checks the key derivation, cipher, curve and random wrappers against published vectors, recorded
 * vectors from secure_channel.json, and their own rules. Exceptions are turned into text by
 * failureOf, so that a test can tell which argument or check caused the refusal. The generators
 * are process-wide instances, which is why one test calls them from many threads at once.
 */
#include "device/security/crypto/digest.h"
#include "device/security/crypto/ec_key_pair.h"
#include "device/security/crypto/hash_to_curve.h"
#include "device/security/crypto/mbedtls_cipher.h"
#include "device/security/crypto/mbedtls_exception.h"
#include "device/security/crypto/random.h"
#include "device/security/crypto/scrypt.h"
#include "failure_of.h"
#include "support/support.h"
#include "vector_session.h"

#include <future>
#include <latch>
#include <set>

namespace {

QByteArray hex(const safe_bytes& data)
{
    return toByteArray(data).toHex();
}

QJsonArray vectorCases(const QString& name)
{
    const QJsonArray cases = vectorFile("secure_channel.json").value(name)["cases"].toArray();
    // An empty list would let the loops over it pass without testing anything. This is EXPECT
    // because ASSERT returns without a value and so cannot be used in a function that returns one.
    EXPECT_FALSE(cases.isEmpty());
    return cases;
}

} // namespace

TEST(Scrypt, MatchesRfc7914)
{
    EXPECT_EQ(hex(pbkdf2HmacSha256(asBytes("passwd"), asBytes("salt"), 1, 64)),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    EXPECT_EQ(hex(pbkdf2HmacSha256(asBytes("Password"), asBytes("NaCl"), 80000, 64)),
              "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
              "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
    // An empty password and salt are valid input, not an error.
    EXPECT_EQ(hex(scrypt({}, {}, 16, 1, 1, 64)),
              "77d6576238657b203b19ca42c18a0497f16b4844e3074ae8dfdffa3fede21442"
              "fcd0069ded0948f8326a753a0fc81f17e8d3e0fb2e0d3628cf35e20c38d18906");
    // The numbers are N, r, p and the output length. The working table takes 128 * N * r bytes: 1
    // MiB here and 16 MiB in the next case.
    EXPECT_EQ(hex(scrypt(asBytes("password"), asBytes("NaCl"), 1024, 8, 16, 64)),
              "fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b373162"
              "2eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640");
    EXPECT_EQ(hex(scrypt(asBytes("pleaseletmein"), asBytes("SodiumChloride"), 16384, 8, 1, 64)),
              "7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2"
              "d5432955613f0fcf62d49705242a9af9e61e85dc0d651e40dfcf017b45575887");
}

TEST(Scrypt, MatchesTheIndependentImplementation)
{
    for (const QJsonValue c : vectorCases("scrypt")) {
        // The recorded output also sets the length to ask for.
        const safe_bytes expected(fromHex(c["output"]));
        EXPECT_EQ(scrypt(fromHex(c["password"]), fromHex(c["salt"]), c["N"].toInt(), c["r"].toInt(),
                         c["p"].toInt(), expected.size()),
                  expected);
    }
}

TEST(Scrypt, RefusesCostsThatAreInvalidOrWouldExhaustTheHost)
{
    // The 64-bit types let values such as 1 << 31 and 0xFFFFFFFF arrive unchanged instead of as
    // negative numbers. N must be a power of two above 1, which rules out 1, -16 and 1000. Others
    // are refused for their size: N = 1 << 21 with r = 8 needs 128 * 8 * 2097152 bytes, or 2 GiB.
    // In the last row the table is 1 GiB and p is blamed, since it repeats that work 1000 times.
    const std::tuple<int64_t, int64_t, int64_t, std::string> cases[] = {
        {1, 1, 1, "N"},          {-16, 1, 1, "N"},
        {1000, 1, 1, "N"},       {1 << 21, 8, 1, "N"},
        {1LL << 31, 1, 1, "N"},  {2, 0, 1, "r"},
        {2, 1 << 24, 1, "r"},    {2, 0xFFFFFFFF, 1, "r"},
        {2, 1, 0, "p"},          {2, 1 << 12, 1 << 12, "p"},
        {1 << 20, 8, 1000, "p"},
    };
    for (const auto& [N, r, p, argument] : cases)
        EXPECT_EQ(failureOf([&] { scrypt({}, {}, N, r, p, 32); }), argument) << N << ' ' << r << ' ' << p;
    // One byte more than 32 * (2^32 - 1) = 137438953440, the most that PBKDF2 with SHA-256 can
    // give, because its block counter has 32 bits.
    EXPECT_EQ(failureOf([] { scrypt({}, {}, 2, 1, 1, 137438953441); }), "dkLen");
    EXPECT_EQ(failureOf([] { pbkdf2HmacSha256({}, {}, 1, 137438953441); }), "dkLen");
}

TEST(MbedtlsCipher, GivesTheSameMessageHoweverTheInputIsCut)
{
    const bytes plaintext = toBytes(noise(100));
    const bytes iv(MbedtlsCipher::kIvSize, 7);
    MbedtlsCipher cipher(MbedtlsCipher::Direction::Encrypt, bytes(MbedtlsCipher::kKeySize, 9));
    // Restarts the same cipher object each time, so the test also shows that a finished message
    // leaves nothing behind for the next.
    const auto encryptInPiecesOf = [&](size_t size) {
        MemoryOutputStream message;
        cipher.start(iv);
        // The last piece may be shorter: pieces of 17 cut the 100 bytes into five of 17 and one of
        // 15.
        for (size_t offset = 0; offset < plaintext.size(); offset += size)
            cipher.update(ByteView(plaintext).subspan(offset, std::min(size, plaintext.size() - offset)),
                          message);
        cipher.finishWithTag(MbedtlsCipher::kTagSize, message);
        return message.take();
    };

    const bytes whole = encryptInPiecesOf(plaintext.size());
    // The sizes lie on both sides of the 16-byte AES block, where a partly filled block has to be
    // carried over to the next update.
    for (const size_t size : {1, 15, 16, 17, 99})
        EXPECT_EQ(encryptInPiecesOf(size), whole) << size;
}

TEST(Curves, HashToTheSamePointsAsTheIndependentImplementation)
{
    for (const QJsonValue c : vectorCases("hash_to_curve_point"))
        EXPECT_EQ(hashToCurvePoint(fromHex(c["input"])).encode(), fromHex(c["point"]));
}

TEST(Curves, DecodeCompressedPointsAndRefuseOtherForms)
{
    for (const MbedtlsCurve* curve : {MbedtlsCurve::secp256k1(), MbedtlsCurve::secp256r1()}) {
        // Several multiples of the generator are needed to meet both even and odd y.
        for (int scalar = 1; scalar <= 8; ++scalar) {
            const bytes full = (MbedtlsBignum(scalar) * curve->generator()).encode();
            bytes compressed(full.begin(), full.begin() + 33);
            // A compressed point is x behind a byte that gives the parity of y: 2 for even, 3 for
            // odd. As y is big-endian, its lowest bit is in the last byte of the full form.
            compressed[0] = 2 + (full.back() & 1);
            EXPECT_EQ(curve->decodePoint(compressed).encode(), full);
        }
        // Each has a length and first byte that do not belong together, or stands for no usable
        // point: nothing at all, a single 0, the uncompressed mark 4 on 33 bytes, and the
        // compressed mark 2 on 65.
        for (const bytes& form : {bytes(), bytes(1, 0), bytes(33, 4), bytes(65, 2)})
            EXPECT_EQ(failureOf([&] { curve->decodePoint(form); }), "invalid point format");
        // This form is right, but the coordinates are not on either curve, so the error comes from
        // mbedTLS.
        EXPECT_THROW(curve->decodePoint(bytes(65, 4)), MbedtlsException);
    }
}

TEST(Curves, DoNotMixTheirPoints)
{
    Random& random = *PlatformHmacDrbgRandom::instance();
    const EcKeyPair pair = EcKeyPair::generate(*MbedtlsCurve::secp256k1(), random);
    // A valid point of its own curve, so only the comparison of the groups can refuse it.
    const MbedtlsPoint foreign = MbedtlsCurve::secp256r1()->generator();
    EXPECT_EQ(failureOf([&] { pair.publicKey() + foreign; }), "different group");
    EXPECT_EQ(failureOf([&] { computeEcdhSecret(pair, foreign, random); }), "not same curve");
}

TEST(Random, ManyThreadsMayBeTheFirstToUseTheGeneratorAndTheCurves)
{
    constexpr size_t kThreads = 8;
    std::latch start(kThreads);
    std::vector<std::future<bytes>> keys;
    for (size_t i = 0; i < kThreads; ++i) {
        // The async policy is required: deferred tasks would run one by one inside get(), and the
        // first would wait at the latch for ever.
        keys.push_back(std::async(std::launch::async, [&start] {
            start.arrive_and_wait();
            Random& random = *PlatformHmacDrbgRandom::instance();
            random.randomBytes(50'000);
            return EcKeyPair::generate(*MbedtlsCurve::secp256k1(), random).publicKey().encode();
        }));
    }
    std::set<bytes> distinct;
    for (auto& key : keys)
        distinct.insert(key.get());
    // Threads that got hold of the same generator state would produce equal keys, and the set
    // would be smaller.
    EXPECT_EQ(distinct.size(), kThreads);
}

TEST(Random, AFailureCrossesTheLibraryAsAnErrorCode)
{
    // mbedTLS hands out at most 64 bytes of entropy per call and answers a longer request with
    // -0x3C.
    bytes tooMuch(65);
    Random* entropy = PlatformEntropyRandom::instance();
    EXPECT_EQ(failureOf([&] { entropy->fill(tooMuch.data(), tooMuch.size()); }), "mbedtls error -0x3c");
    // The library calls this function from C code, which an exception must not unwind through, so
    // the failure has to be a return value.
    EXPECT_EQ(Random::rngCallback(entropy, tooMuch.data(), tooMuch.size()), -0x3C);
}
