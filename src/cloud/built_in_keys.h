#pragma once

#include "core/bytes.h"

class MbedtlsPoint;

// The maker's two public keys. They are build options, and a build may have neither.

bool hasUpdateKey();
/// A DER SubjectPublicKeyInfo; empty without a key.
bytes updateKeyDer();

bool hasFeedbackKey();
/// Throws without a key.
const MbedtlsPoint& feedbackServerKey();

/// Throws MbedtlsException for a text that is not base64.
bytes base64Decode(std::string_view text);
