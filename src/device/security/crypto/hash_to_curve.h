#pragma once

#include "device/security/crypto/mbedtls_curve.h"

/// Maps public input to a point of secp256k1 whose logarithm nobody knows, by try-and-increment.
MbedtlsPoint hashToCurvePoint(ByteView input);
