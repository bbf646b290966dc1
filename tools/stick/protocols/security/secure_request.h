#pragma once

#include "../../wire.h"

#include <optional>

/// Thrown for a message that the stick will not answer properly. The host then receives noise.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// An opened request of the secure channel, and the means to answer it under the same keys.
/// A key set is 64 bytes: the cipher key, then the MAC key.
class SecureRequest {
public:
    static constexpr qsizetype kFrameSize = 4096;

    /// Empty when `keys` did not seal `frame`.
    static std::optional<SecureRequest> open(const QByteArray& frame, const QByteArray& keys);

    QByteArray tag() const { return m_tag; }
    quint32 counter() const { return m_counter; }

    QByteArray take(qsizetype size);
    /// Checks the MAC after the fields taken so far, which also covers `unsent`.
    void checkMac(const QByteArray& unsent = {}, const QByteArray& otherMacKeys = {});

    /// The MAC covers `unsent` ahead of the fields.
    QByteArray reply(const QByteArray& tag, const QByteArray& fields = {},
                     const QByteArray& unsent = {}) const;
    QByteArray replyWithoutMac(const QByteArray& tag, const QByteArray& payload = {}) const;

private:
    SecureRequest(const QByteArray& plaintext, const QByteArray& keys);

    QByteArray m_keys;
    wire::Reader m_reader;
    QByteArray m_taken;
    QByteArray m_tag;
    quint32 m_counter;
};
