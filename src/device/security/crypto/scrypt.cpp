#include "device/security/crypto/scrypt.h"

#include "device/security/crypto/digest.h"

#include <QtEndian>

#include <mbedtls/platform_util.h>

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

/// Four words that the compiler keeps in one vector register.
using Row = uint32_t __attribute__((vector_size(16)));

/// The 4 x 4 words of a Salsa20 block, stored by diagonals so that four quarter-rounds run side by side.
struct SalsaBlock {
    Row a, b, c, d;
};

constexpr size_t kWordsPerRow = 4;
constexpr size_t kWordsPerSalsaBlock = 16;

/// Which word of the block stands at `position` of the diagonal order. Word 0 stays first.
constexpr size_t wordAt(size_t position)
{
    return position * 5 % kWordsPerSalsaBlock;
}

SalsaBlock loadBlock(const uint8_t* source)
{
    std::array<Row, 4> rows{};
    for (size_t i = 0; i < kWordsPerSalsaBlock; ++i)
        rows[i / kWordsPerRow][i % kWordsPerRow] = qFromLittleEndian<uint32_t>(source + 4 * wordAt(i));
    return {rows[0], rows[1], rows[2], rows[3]};
}

void storeBlock(const SalsaBlock& block, uint8_t* destination)
{
    const std::array rows{block.a, block.b, block.c, block.d};
    for (size_t i = 0; i < kWordsPerSalsaBlock; ++i)
        qToLittleEndian<uint32_t>(rows[i / kWordsPerRow][i % kWordsPerRow], destination + 4 * wordAt(i));
}

inline SalsaBlock operator^(const SalsaBlock& x, const SalsaBlock& y)
{
    return {x.a ^ y.a, x.b ^ y.b, x.c ^ y.c, x.d ^ y.d};
}

inline Row rotateBits(Row row, int count)
{
    return (row << count) ^ (row >> (32 - count));
}

/// One round, then the transposition that turns columns into rows and back.
inline SalsaBlock salsaRound(SalsaBlock x)
{
    x.b ^= rotateBits(x.a + x.d, 7);
    x.c ^= rotateBits(x.b + x.a, 9);
    x.d ^= rotateBits(x.c + x.b, 13);
    x.a ^= rotateBits(x.d + x.c, 18);
    return {x.a, __builtin_shufflevector(x.d, x.d, 1, 2, 3, 0), __builtin_shufflevector(x.c, x.c, 2, 3, 0, 1),
            __builtin_shufflevector(x.b, x.b, 3, 0, 1, 2)};
}

[[gnu::always_inline]] inline SalsaBlock salsa20_8(const SalsaBlock& input)
{
    SalsaBlock x = input;
#pragma GCC unroll 8
    for (int round = 0; round < 8; ++round)
        x = salsaRound(x);
    return {x.a + input.a, x.b + input.b, x.c + input.c, x.d + input.d};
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
    }
    ~WorkingMemory() { mbedtls_platform_zeroize(m_blocks.get(), m_blockCount * sizeof(SalsaBlock)); }

    SalsaBlock* entry(size_t index) { return m_blocks.get() + index * m_entrySize; }

private:
    size_t m_entrySize;
    size_t m_blockCount;
    std::unique_ptr<SalsaBlock[]> m_blocks;
};

void scryptRoMix(size_t r, uint8_t* block, size_t N, WorkingMemory& memory)
{
    for (size_t i = 0; i < 2 * r; ++i)
        memory.entry(0)[i] = loadBlock(block + i * sizeof(SalsaBlock));

    for (size_t step = 0; step < N; ++step) {
        const auto previous = [entry = memory.entry(step)](size_t i) { return entry[i]; };
        scryptBlockMix(r, previous, memory.entry(step + 1));
    }

    SalsaBlock* x = memory.entry(N);
    SalsaBlock* next = memory.entry(N + 1);
    for (size_t step = 0; step < N; ++step) {
        const SalsaBlock* entry = memory.entry(x[2 * r - 1].a[0] & (N - 1));
        for (size_t i = 0; i < 2 * r; ++i)
            __builtin_prefetch(entry + i);
        const auto mixed = [x, entry](size_t i) { return x[i] ^ entry[i]; };
        scryptBlockMix(r, mixed, next);
        std::swap(x, next);
    }

    for (size_t i = 0; i < 2 * r; ++i)
        storeBlock(x[i], block + i * sizeof(SalsaBlock));
}

void require(bool valid, const char* argument)
{
    if (!valid)
        throw std::invalid_argument(argument);
}

// By division, so that no product can overflow.
void checkCost(int64_t N, int64_t r, int64_t p)
{
    require(N >= 2 && std::has_single_bit(static_cast<uint64_t>(N)), "N");
    require(r > 0 && r <= kMaxBlocks, "r");
    require(p > 0 && p <= kMaxBlocks / r, "p");
    require(N <= kMaxBufferSize / (kBlockSizePerR * r), "N");
    require(p <= kMaxWork / (N * r), "p");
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

safe_bytes scrypt(ByteView password, ByteView salt, int64_t N, int64_t r, int64_t p, uint64_t dkLen)
{
    checkCost(N, r, p);
    require(dkLen <= kMaxOutputSize, "dkLen");

    const auto blockSize = static_cast<size_t>(kBlockSizePerR * r);
    safe_bytes blocks = pbkdf2HmacSha256(password, salt, 1, blockSize * static_cast<size_t>(p));
    WorkingMemory memory(static_cast<size_t>(N), static_cast<size_t>(r));
    for (size_t offset = 0; offset < blocks.size(); offset += blockSize)
        scryptRoMix(static_cast<size_t>(r), blocks.data() + offset, static_cast<size_t>(N), memory);
    return pbkdf2HmacSha256(password, blocks, 1, dkLen);
}
