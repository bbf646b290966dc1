#pragma once

#include "core/bytes.h"
#include "core/safe_bytes.h"
#include "device/security/crypto/mbedtls_curve.h"

#include <QString>

#include <optional>
#include <string>

class KeyStore;
class Random;

constexpr size_t kBindingRandomSize = 32;

/// What this host keeps about one stick: its own key in the key store, and the binding file.
/// An operation in the wrong state throws `std::logic_error` "invalid state".
class HostBindingStore {
public:
    enum class State { None = 0, KeyCreated = 1, Bound = 2 };

    /// Loads what is stored.
    HostBindingStore(std::string serial, const QString& directory, KeyStore& keyStore, Random& random);
    /// With the application's own folder, key store and generator.
    explicit HostBindingStore(const QString& serial);

    /// A damaged file or a lost key is logged and reads as no binding; neither is deleted.
    void reload();
    /// Removes a key that no binding file goes with, as a registration cut short by a crash or a lost power
    /// leaves behind: no binding can ever use it.
    void forgetKeyWithoutBinding();
    void createHostKey();
    void completeBinding(ByteView stickPoint, ByteView stickRandom);
    void deleteHostKey();

    State state() const { return m_state; }
    bool isBound() const { return m_state == State::Bound; }

    const safe_bytes& hostRandom() const;
    /// Also the name by which the stick finds this host again.
    const safe_bytes& registrationRandom() const;
    bytes hostPublicKey() const;
    bytes signAsHost(ByteView data) const;

    const MbedtlsPoint& stickPoint() const;
    const safe_bytes& bindingKey() const;

private:
    struct Record {
        safe_bytes hostRandom;
        safe_bytes registrationRandom;
        safe_bytes bindingKey;
        std::optional<MbedtlsPoint> stickPoint;
    };

    Record readFile() const;
    void writeFile(const Record& record) const;
    safe_bytes checksum(ByteView content) const;
    void forget();

    const std::string m_serial;
    const std::string m_keyName;
    const QString m_path;
    KeyStore& m_keyStore;
    Random& m_random;
    State m_state = State::None;
    Record m_record;
};
