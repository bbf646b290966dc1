#pragma once

#include "core/bytes.h"

#include <cstdint>

/// A sink for bytes. Failures are thrown.
class BinaryOStream {
public:
    virtual ~BinaryOStream() = default;

    virtual void write(ByteView data) = 0;
    virtual void seek(size_t position) = 0;
    virtual void flush() {}
};

/// The bytes of a value, least significant first.
bytes u32LeBytes(uint32_t value);
bytes u64LeBytes(uint64_t value);
