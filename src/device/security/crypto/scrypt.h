#pragma once

#include "core/bytes.h"
#include "core/safe_bytes.h"

#include <cstdint>

/// PBKDF2 (RFC 8018) over HMAC-SHA256. Throws `std::invalid_argument` "dkLen" for an impossible length.
safe_bytes pbkdf2HmacSha256(ByteView password, ByteView salt, int iterations, uint64_t dkLen);

/// scrypt (RFC 7914). The stick chooses the cost, so before any work it is checked to be valid, to need
/// buffers below 2 GiB and to end within seconds; `std::invalid_argument` names the argument that is not.
safe_bytes scrypt(ByteView password, ByteView salt, int64_t N, int64_t r, int64_t p, uint64_t dkLen);
/// The check that `scrypt` makes of its cost first.
void checkScryptCost(int64_t N, int64_t r, int64_t p);
