/*
 * Runs the prover through a password-authenticated key exchange, one state per step. The password
 * scalars and a random scalar give the share to send; the peer's share then yields the main key
 * and two confirmation values. The main key is released only after the peer's confirmation has
 * matched. Scalars are wiped as soon as the keys exist, and a mismatch wipes everything, so a new
 * attempt starts again at init.
 */
#include "device/security/spake2_plus_context.h"

#include "device/security/crypto/digest.h"
#include "device/security/crypto/random.h"
#include "device/security/protocol_errors.h"
#include "device/security/streams/binary_istream.h"
#include "device/security/streams/memory_output_stream.h"

namespace {

constexpr int kMaxScalarDraws = 30;

// Draws again when the value is not below the curve order; reducing it instead would make some
// scalars likelier than others. On secp256k1 the order is just under 2^256, so a 32-byte draw
// hardly ever repeats, and 30 failures point to a broken random source.
MbedtlsBignum randomScalar(const MbedtlsCurve& curve, Random& random)
{
    safe_bytes drawn(curve.fieldSize());
    for (int draw = 0; draw < kMaxScalarDraws; ++draw) {
        random.fill(drawn.data(), drawn.size());
        if (auto scalar = MbedtlsBignum::fromBigEndian(drawn); scalar < curve.order())
            return scalar;
    }
    throw std::runtime_error("fill random tried too much times");
}

} // namespace

void Spake2PlusContext::reset()
{
    m_state = State::Empty;
    m_setup.reset();
    m_parameters = {};
    wipeScalars();
    m_mainKey.clear();
    m_ownConfirmation.clear();
    m_expectedConfirmation.clear();
}

void Spake2PlusContext::init(const Setup& setup)
{
    requireState(m_state == State::Empty);
    m_setup = setup;
    m_state = State::Initialised;
}

void Spake2PlusContext::setParameters(BinaryIStream& input)
{
    requireState(m_state == State::Initialised);
    // Braced initialisers are evaluated from left to right, so the reads follow the order of the
    // fields in the input. If one throws, the old parameters and the state stay as they were.
    m_parameters = {.salt = input.readBytes(input.readUInt32()),
                    .N = input.readUInt32(),
                    .r = input.readUInt32(),
                    .p = input.readUInt32()};
    m_state = State::ParametersKnown;
}

void Spake2PlusContext::setPasswordScalars(ByteView w0s, ByteView w1s)
{
    requireState(m_state == State::ParametersKnown);
    const MbedtlsBignum order = m_setup->M.curve().order();
    // The inputs may be longer than the order; both are reduced to scalars below it.
    m_w0 = MbedtlsBignum::fromBigEndian(w0s) % order;
    m_w1 = MbedtlsBignum::fromBigEndian(w1s) % order;
    m_state = State::PasswordBound;
}

MbedtlsPoint Spake2PlusContext::start(Random& random)
{
    requireState(m_state == State::PasswordBound);
    const MbedtlsCurve& curve = m_setup->M.curve();
    m_x = randomScalar(curve, random);
    MbedtlsPoint X = m_x * curve.generator() + m_w0 * m_setup->M;
    // Kept for finish, which needs the exact encoding for the transcript and for the peer's
    // confirmation.
    m_encodedX = X.encode();
    m_state = State::ShareOffered;
    return X;
}

void Spake2PlusContext::finish(const MbedtlsPoint& Y)
{
    requireState(m_state == State::ShareOffered);
    // Takes off the mask that the peer added to its share with the same w0. With a different
    // password the points differ, and so do the main key and the confirmations.
    const MbedtlsPoint unmasked = Y - m_w0 * m_setup->N;
    m_mainKey = Sha256().update(transcript(Y, m_x * unmasked, m_w1 * unmasked)).finish();

    // Yields 64 bytes: the first 32 key our confirmation, the last 32 the peer's. Each side
    // authenticates the share it received, so ours covers Y and the peer's covers X.
    const safe_bytes keys = hkdfSha256({}, m_mainKey, asBytes("ConfirmationKeys"), 2 * kSha256Size);
    m_ownConfirmation = HmacSha256(ByteView(keys).first(kSha256Size)).update(Y.encode()).finish();
    m_expectedConfirmation = HmacSha256(ByteView(keys).last(kSha256Size)).update(m_encodedX).finish();
    // Only now, because the transcript reads w0 and the expected confirmation reads the encoded X.
    wipeScalars();
    m_state = State::AwaitingConfirmation;
}

const safe_bytes& Spake2PlusContext::confirmation() const
{
    requireState(m_state == State::AwaitingConfirmation);
    return m_ownConfirmation;
}

void Spake2PlusContext::verifyConfirmation(ByteView value)
{
    requireState(m_state == State::AwaitingConfirmation);
    if (!constantTimeEqual(value, m_expectedConfirmation)) {
        // The caller learns of the mismatch from state(), which is Empty again; mainKey then
        // throws.
        reset();
        return;
    }
    m_ownConfirmation.clear();
    m_expectedConfirmation.clear();
    m_state = State::Confirmed;
}

const safe_bytes& Spake2PlusContext::mainKey() const
{
    requireState(m_state == State::Confirmed);
    return m_mainKey;
}

safe_bytes Spake2PlusContext::transcript(const MbedtlsPoint& Y, const MbedtlsPoint& Z,
                                         const MbedtlsPoint& V) const
{
    SecureMemoryOutputStream out;
    // The 8-byte length before each item fixes its boundaries: "ab", "c" and "a", "bc" would
    // otherwise hash alike. Both sides must add the same items in the same order.
    const auto add = [&out](ByteView item) {
        out.write(u64LeBytes(item.size()));
        out.write(item);
    };
    add(m_setup->context);
    add(m_setup->proverIdentity);
    add(m_setup->verifierIdentity);
    add(m_setup->M.encode());
    add(m_setup->N.encode());
    add(m_encodedX);
    add(Y.encode());
    add(Z.encodeSecret());
    add(V.encodeSecret());
    // Padded to the full field size, so that a scalar with leading zero bytes has the same length
    // on both sides.
    add(m_w0.toBigEndian(Y.curve().fieldSize()));
    return out.take();
}

void Spake2PlusContext::wipeScalars()
{
    m_w0 = {};
    m_w1 = {};
    m_x = {};
    m_encodedX.clear();
}
