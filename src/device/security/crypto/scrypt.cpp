#include "device/security/crypto/scrypt.h"

#include "device/security/crypto/digest.h"
#include "platform/memory.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <stdexcept>

namespace {

constexpr uint64_t kMaxOutputSize = uint64_t{0xFFFFFFFF} * kSha256Size;
constexpr int64_t kBlockSizePerR = 128;
constexpr int64_t kMaxBufferSize = (int64_t{1} << 31) - 1;
/// The bound on N * r * p: 128 times the usual cost. Whoever pulls the stick waits for the hash to end.
constexpr int64_t kMaxWork = int64_t{1} << 25;
/// The bound on r * p, which sets the far slower PBKDF2 work.
constexpr int64_t kMaxBlocks = int64_t{1} << 18;

using SalsaBlock = std::array<uint32_t, 16>;

// The loops over a block are unrolled so that its words can stay in registers.

[[gnu::always_inline]] inline SalsaBlock operator^(SalsaBlock x, const SalsaBlock& y)
{
#pragma GCC unroll 16
    for (size_t i = 0; i < x.size(); ++i)
        x[i] ^= y[i];
    return x;
}

[[gnu::always_inline]] inline void quarterRound(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d)
{
    b ^= std::rotl(a + d, 7);
    c ^= std::rotl(b + a, 9);
    d ^= std::rotl(c + b, 13);
    a ^= std::rotl(d + c, 18);
}

[[gnu::always_inline]] inline SalsaBlock salsa20_8(const SalsaBlock& input)
{
    SalsaBlock x = input;
#pragma GCC unroll 4
    for (int doubleRound = 0; doubleRound < 4; ++doubleRound) {
        quarterRound(x[0], x[4], x[8], x[12]);
        quarterRound(x[5], x[9], x[13], x[1]);
        quarterRound(x[10], x[14], x[2], x[6]);
        quarterRound(x[15], x[3], x[7], x[11]);

        quarterRound(x[0], x[1], x[2], x[3]);
        quarterRound(x[5], x[6], x[7], x[4]);
        quarterRound(x[10], x[11], x[8], x[9]);
        quarterRound(x[15], x[12], x[13], x[14]);
    }
#pragma GCC unroll 16
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += input[i];
    return x;
}

/// `input(i)` gives the i-th of 2r blocks, which lets the caller mix in a table entry without a copy.
template <typename Input>
void scryptBlockMix(size_t r, Input input, SalsaBlock* output)
{
    SalsaBlock x = input(2 * r - 1);
    for (size_t i = 0; i < 2 * r; ++i) {
        x = salsa20_8(x ^ input(i));
        output[i / 2 + (i % 2) * r] = x;
    }
}

/// The N table entries of ROMix and two more for X, each of 2r blocks. All of it derives from the password.
class WorkingMemory {
public:
    WorkingMemory(size_t N, size_t r)
        : m_entrySize(2 * r)
        , m_blockCount((N + 2) * m_entrySize)
        , m_blocks(std::make_unique_for_overwrite<SalsaBlock[]>(m_blockCount))
    {
        platform::preferLargePages(m_blocks.get(), m_blockCount * sizeof(SalsaBlock));
    }
    ~WorkingMemory() { platform::wipeMemory(m_blocks.get(), m_blockCount * sizeof(SalsaBlock)); }

    SalsaBlock* entry(size_t index) { return m_blocks.get() + index * m_entrySize; }

private:
    size_t m_entrySize;
    size_t m_blockCount;
    std::unique_ptr<SalsaBlock[]> m_blocks;
};

void scryptRoMix(size_t r, uint8_t* block, size_t N, WorkingMemory& memory)
{
    const auto wordCount = 2 * static_cast<qsizetype>(r) * qsizetype{std::tuple_size_v<SalsaBlock>};
    qFromLittleEndian<uint32_t>(block, wordCount, memory.entry(0));

    for (size_t step = 0; step < N; ++step) {
        const auto previous = [entry = memory.entry(step)](size_t i) { return entry[i]; };
        scryptBlockMix(r, previous, memory.entry(step + 1));
    }

    SalsaBlock* x = memory.entry(N);
    SalsaBlock* next = memory.entry(N + 1);
    for (size_t step = 0; step < N; ++step) {
        const SalsaBlock* entry = memory.entry(x[2 * r - 1][0] & (N - 1));
        for (size_t i = 0; i < 2 * r; ++i)
            __builtin_prefetch(entry + i);
        const auto mixed = [x, entry](size_t i) { return x[i] ^ entry[i]; };
        scryptBlockMix(r, mixed, next);
        std::swap(x, next);
    }

    qToLittleEndian<uint32_t>(x, wordCount, block);
}

void require(bool valid, const char* argument)
{
    if (!valid)
        throw std::invalid_argument(argument);
}

void xorBytes(safe_bytes& destination, ByteView source)
{
    std::ranges::transform(destination, source, destination.begin(), std::bit_xor<uint8_t>());
}

safe_bytes pbkdf2Block(HmacSha256& prf, ByteView salt, int iterations, uint32_t index)
{
    std::array<uint8_t, sizeof index> encodedIndex{};
    qToBigEndian(index, encodedIndex.data());
    safe_bytes u = prf.reset().update(salt).update(encodedIndex).finish();
    safe_bytes block = u;
    for (int i = 1; i < iterations; ++i) {
        u = prf.reset().update(u).finish();
        xorBytes(block, u);
    }
    return block;
}

} // namespace

safe_bytes pbkdf2HmacSha256(ByteView password, ByteView salt, int iterations, uint64_t dkLen)
{
    require(dkLen <= kMaxOutputSize, "dkLen");
    HmacSha256 prf(password);
    safe_bytes key(dkLen);
    uint32_t index = 1;
    for (size_t offset = 0; offset < dkLen; offset += kSha256Size) {
        const safe_bytes block = pbkdf2Block(prf, salt, iterations, index++);
        std::copy_n(block.data(), std::min<size_t>(kSha256Size, dkLen - offset), key.data() + offset);
    }
    return key;
}

// By division, so that no product can overflow.
void checkScryptCost(int64_t N, int64_t r, int64_t p)
{
    require(N >= 2 && std::has_single_bit(static_cast<uint64_t>(N)), "N");
    require(r > 0 && r <= kMaxBlocks, "r");
    require(p > 0 && p <= kMaxBlocks / r, "p");
    require(N <= kMaxBufferSize / (kBlockSizePerR * r), "N");
    require(p <= kMaxWork / (N * r), "p");
}

safe_bytes scrypt(ByteView password, ByteView salt, int64_t N, int64_t r, int64_t p, uint64_t dkLen)
{
    checkScryptCost(N, r, p);
    require(dkLen <= kMaxOutputSize, "dkLen");

    const auto blockSize = static_cast<size_t>(kBlockSizePerR * r);
    safe_bytes blocks = pbkdf2HmacSha256(password, salt, 1, blockSize * static_cast<size_t>(p));
    WorkingMemory memory(static_cast<size_t>(N), static_cast<size_t>(r));
    for (size_t offset = 0; offset < blocks.size(); offset += blockSize)
        scryptRoMix(static_cast<size_t>(r), blocks.data() + offset, static_cast<size_t>(N), memory);
    return pbkdf2HmacSha256(password, blocks, 1, dkLen);
}
