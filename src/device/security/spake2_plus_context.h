#pragma once

#include "core/bytes.h"
#include "core/safe_bytes.h"
#include "device/security/crypto/mbedtls_curve.h"

#include <optional>

class BinaryIStream;
class Random;

/// The prover's side of SPAKE2+ (RFC 9383) on secp256k1 with SHA-256. The states follow each other in order;
/// an operation in the wrong one throws `std::logic_error` "invalid state".
class Spake2PlusContext {
public:
    enum class State {
        Empty = 0,
        Initialised = 1,
        ParametersKnown = 2,
        PasswordBound = 3,
        ShareOffered = 4,
        AwaitingConfirmation = 5,
        Confirmed = 6,
    };

    struct Setup {
        MbedtlsPoint M;
        MbedtlsPoint N;
        bytes context;
        bytes proverIdentity;
        bytes verifierIdentity;
    };

    struct ScryptParameters {
        bytes salt;
        uint32_t N = 0;
        uint32_t r = 0;
        uint32_t p = 0;
    };

    /// Wipes everything.
    void reset();
    void init(const Setup& setup);
    /// Reads the salt's length, the salt, N, r and p.
    void setParameters(BinaryIStream& input);
    void setPasswordScalars(ByteView w0s, ByteView w1s);
    /// Returns X.
    MbedtlsPoint start(Random& random);
    void finish(const MbedtlsPoint& Y);
    const safe_bytes& confirmation() const;
    /// A value that does not match throws nothing and resets the context.
    void verifyConfirmation(ByteView value);

    State state() const { return m_state; }
    const ScryptParameters& parameters() const { return m_parameters; }
    /// K_main, from which the shared keys are derived.
    const safe_bytes& mainKey() const;

private:
    safe_bytes transcript(const MbedtlsPoint& Y, const MbedtlsPoint& Z, const MbedtlsPoint& V) const;
    void wipeScalars();

    State m_state = State::Empty;
    std::optional<Setup> m_setup;
    ScryptParameters m_parameters;
    MbedtlsBignum m_w0;
    MbedtlsBignum m_w1;
    MbedtlsBignum m_x;
    bytes m_encodedX;
    safe_bytes m_mainKey;
    safe_bytes m_ownConfirmation;
    safe_bytes m_expectedConfirmation;
};
