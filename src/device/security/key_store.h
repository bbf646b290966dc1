#pragma once

#include "core/bytes.h"

#include <memory>
#include <string>

class EccKey;

/// Signs, once, the SHA-256 digest of everything passed to `update`.
class Signature {
public:
    virtual ~Signature() = default;

    virtual void update(ByteView data) = 0;
    /// r, then s, 32 big-endian bytes each.
    virtual bytes sign() = 0;
};

/// A stored key of any algorithm.
class GeneralKey {
public:
    virtual ~GeneralKey() = default;

    /// Throws `std::invalid_argument` unless this is an ECDSA P-256 key.
    virtual std::shared_ptr<EccKey> toEccKey() = 0;
};

class EccKey : public GeneralKey {
public:
    virtual std::unique_ptr<Signature> createSignature() = 0;
    /// 0x04, X, Y.
    virtual bytes exportPublicKey() = 0;
};

/// Private keys that outlive the process, by UTF-8 name. Failures are thrown as `std::runtime_error`.
class KeyStore {
public:
    virtual ~KeyStore() = default;

    /// The curve must be "secp256r1" and the name free.
    virtual std::shared_ptr<EccKey> create(const std::string& name, const std::string& curve) = 0;
    virtual std::shared_ptr<GeneralKey> open(const std::string& name) = 0;
    /// A missing key is no error.
    virtual void remove(const std::string& name) = 0;
};
