#pragma once

#include "core/bytes.h"

class Random;

/// Supplies the bytes that complete a message.
class Padder {
public:
    virtual ~Padder() = default;

    virtual bytes padding(size_t bytesWritten) = 0;
};

/// Fills every message to one size with random bytes, so that its length tells nothing.
class RandomPadder : public Padder {
public:
    RandomPadder(Random& random, size_t targetSize);

    /// Throws `std::overflow_error` "too long" beyond the target size.
    bytes padding(size_t bytesWritten) override;

private:
    Random& m_random;
    size_t m_targetSize;
};
