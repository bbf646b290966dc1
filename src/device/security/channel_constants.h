#pragma once

#include "core/bytes.h"

/// The three 32-byte values that a product's hosts and sticks share.
struct ChannelConstants {
    /// Reads product.ini. Throws `std::runtime_error` that names a missing or malformed value.
    static ChannelConstants fromProductSettings();

    bytes channelConstant;
    bytes pointSeedM;
    bytes pointSeedN;
};
