#pragma once

#include "core/bytes.h"

#include <cstdint>
#include <span>

/// A source of bytes. Integers are little-endian. The readers of whole fields throw `std::overflow_error`
/// "eof" when the input ends first.
class BinaryIStream {
public:
    virtual ~BinaryIStream() = default;

    /// Returns how many bytes were available; fewer than asked for means the end of the input.
    virtual size_t read(std::span<uint8_t> out) = 0;

    void readExactly(std::span<uint8_t> out);
    /// `count` may come from a peer: memory is taken only for bytes that are really there.
    bytes readBytes(size_t count);
    uint32_t readUInt32();
    uint64_t readUInt64();
};

/// Reads memory that must outlive it.
class BorrowedMemoryInputStream : public BinaryIStream {
public:
    explicit BorrowedMemoryInputStream(ByteView data)
        : m_rest(data)
    {
    }

    size_t read(std::span<uint8_t> out) override;

private:
    ByteView m_rest;
};
