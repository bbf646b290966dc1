#include "device/security/password_exchange.h"

#include "device/security/channel_constants.h"
#include "device/security/crypto/hash_to_curve.h"
#include "device/security/crypto/scrypt.h"
#include "device/security/protocol_errors.h"
#include "device/security/streams/binary_istream.h"
#include "device/security/streams/memory_output_stream.h"

#include <array>

namespace {

// scrypt yields w0s, w1s, the password token and the sub-key.
constexpr size_t kScalarSeedSize = 40;
constexpr size_t kTokenSize = 32;
constexpr size_t kSubKeySize = 32;
constexpr size_t kPasswordHashSize = 2 * kScalarSeedSize + kTokenSize + kSubKeySize;

Spake2PlusContext::Setup setupFor(std::string_view serial, const ChannelConstants& constants)
{
    const bytes serialHash = sha256(asBytes(serial));
    const auto pointFrom = [&serialHash](bytes seed) {
        seed.insert(seed.end(), serialHash.begin(), serialHash.end());
        return hashToCurvePoint(seed);
    };
    return {.M = pointFrom(constants.pointSeedM),
            .N = pointFrom(constants.pointSeedN),
            .context = {},
            .proverIdentity = {},
            .verifierIdentity = serialHash};
}

} // namespace

PasswordExchange::PasswordExchange(std::string_view serial, const ChannelConstants& constants, Random& random)
    : m_random(random)
    , m_setup(setupFor(serial, constants))
{
    m_spake.init(m_setup);
}

void PasswordExchange::reset()
{
    wipeSecrets();
    m_passwordThrottle = 0;
    m_spake.reset();
    m_spake.init(m_setup);
}

void PasswordExchange::setParameters(PasswordType type, ByteView scryptBlock, uint64_t throttle)
{
    m_passwordType = type;
    BorrowedMemoryInputStream input(scryptBlock);
    m_spake.setParameters(input);
    m_passwordThrottle = throttle;
}

void PasswordExchange::bindPassword(ByteView password)
{
    requireState(state() == State::ParametersKnown);
    const auto& [salt, N, r, p] = m_spake.parameters();
    const safe_bytes hash = scrypt(password, salt, N, r, p, kPasswordHashSize);

    const ByteView parts(hash);
    m_spake.setPasswordScalars(parts.first(kScalarSeedSize), parts.subspan(kScalarSeedSize, kScalarSeedSize));
    m_passwordToken = safe_bytes(parts.subspan(2 * kScalarSeedSize, kTokenSize));
    m_subKey = safe_bytes(parts.last(kSubKeySize));
}

MbedtlsPoint PasswordExchange::start()
{
    return m_spake.start(m_random);
}

void PasswordExchange::processPeerShare(const MbedtlsPoint& Y)
{
    m_spake.finish(Y);
    m_tokenPoint = MbedtlsBignum::fromBigEndian(m_passwordToken) * Y;
}

void PasswordExchange::verifyConfirmation(ByteView value)
{
    m_spake.verifyConfirmation(value);
    if (isConfirmed())
        m_sharedKeys.emplace(KeySet::deriveMaterial({}, m_spake.mainKey(), "SharedKey"));
    else
        wipeSecrets();
}

KeySet& PasswordExchange::sharedKeys()
{
    requireState(m_sharedKeys.has_value());
    return *m_sharedKeys;
}

const MbedtlsPoint& PasswordExchange::tokenPoint() const
{
    requireState(m_tokenPoint.has_value());
    return *m_tokenPoint;
}

void PasswordExchange::wipeSecrets()
{
    m_passwordToken.clear();
    m_subKey.clear();
    m_tokenPoint.reset();
    m_sharedKeys.reset();
}

safe_bytes withTypePrefix(PasswordType type, ByteView password)
{
    SecureMemoryOutputStream typed;
    typed.write(std::array{static_cast<uint8_t>(type)});
    typed.write(password);
    return typed.take();
}
