/*
 * Lists the fuzz targets, ends the process at a broken promise and turns raw input into steps and
 * back. `split` reads what `encoded` writes: kind, variant, a 16-bit size and the data.
 */
#include "fuzz/fuzz_target.h"

#include "core/byte_reader.h"
#include "core/byte_writer.h"

#include <cstdio>
#include <cstdlib>

namespace {
constexpr size_t kStepHeaderSize = 4;
} // namespace

std::vector<FuzzTarget> fuzzTargets()
{
    return {kBackupIndex,    kBinderPackets,  kCommandResponses, kGatewayMessages,
            kGatewaySession, kHostServices,   kNetworkPackets,   kSealedReplies,
            kStreamAnswers,  kStreamRequests, kTransferStream,   kUpdatePackages};
}

void check(bool kept, const char* promise)
{
    if (kept)
        return;
    std::fprintf(stderr, "Broken promise: %s\n", promise);
    std::abort();
}

std::vector<FuzzStep> FuzzStep::split(ByteView input, size_t maxSteps)
{
    std::vector<FuzzStep> steps;
    // One to three bytes left at the end are too few for a header and are ignored.
    for (ByteReader reader(input); reader.remaining() >= kStepHeaderSize && steps.size() < maxSteps;) {
        FuzzStep step{.kind = reader.u8(), .variant = reader.u8()};
        const size_t size = reader.u16();
        // A size beyond the end is cut to what is left, so any bytes can be split: size 10 with 3
        // bytes left gives a step of 3.
        step.data = reader.take(std::min(size, reader.remaining()));
        steps.push_back(step);
    }
    return steps;
}

QByteArray FuzzStep::encoded() const
{
    return toByteArray(ByteWriter().u8(kind).u8(variant).u16(uint16_t(data.size())).append(data).take());
}
