/*
 * Completes messages to a fixed size: for a target of 100, 60 bytes get 40 random ones.
 */
#include "device/security/crypto/padder.h"

#include "device/security/crypto/random.h"

#include <stdexcept>

RandomPadder::RandomPadder(Random& random, size_t targetSize)
    : m_random(random)
    , m_targetSize(targetSize)
{
}

bytes RandomPadder::padding(size_t bytesWritten)
{
    // Without this check the unsigned subtraction would wrap to a huge count.
    if (bytesWritten > m_targetSize)
        throw std::overflow_error("too long");
    return m_random.randomBytes(m_targetSize - bytesWritten);
}
