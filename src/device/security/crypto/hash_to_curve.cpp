#include "device/security/crypto/hash_to_curve.h"

#include "device/security/crypto/digest.h"

#include <optional>
#include <stdexcept>

namespace {

constexpr int kMaxCandidates = 999;

/// The hash chain of `input` from its `count`-th link on, cut to `size` bytes.
bytes expandHashChain(ByteView input, int count, size_t size)
{
    bytes link(input.begin(), input.end());
    for (int i = 0; i < count; ++i)
        link = sha256(link);

    bytes output;
    for (; output.size() < size; link = sha256(link))
        output.insert(output.end(), link.begin(), link.end());
    output.resize(size);
    return output;
}

std::optional<MbedtlsPoint> decodeCandidatePoint(const MbedtlsCurve& curve, bytes candidate)
{
    candidate.at(0) = (candidate.at(0) & 1) ? 0x03 : 0x02;
    try {
        return curve.decodePoint(candidate);
    } catch (const std::exception&) {
        return std::nullopt; // about half of all X coordinates have no point
    }
}

} // namespace

MbedtlsPoint hashToCurvePoint(ByteView input)
{
    const MbedtlsCurve& curve = *MbedtlsCurve::secp256k1();
    for (int count = 1; count <= kMaxCandidates; ++count) {
        if (const auto point
            = decodeCandidatePoint(curve, expandHashChain(input, count, curve.fieldSize() + 1)))
            return *point;
    }
    throw std::runtime_error("could not generate point");
}
