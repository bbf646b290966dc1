#pragma once

#include "device/security/channel_constants.h"
#include "device/security/host_binding_store.h"
#include "device/security/password_exchange.h"
#include "device/security/sealed_message.h"
#include "device/security/secure_channel.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

/// Everything an `AuthProtocol` takes from outside.
struct AuthEnvironment {
    /// product.ini, the application's key store and generator, and the system clock.
    static AuthEnvironment standard();

    ChannelConstants constants;
    KeyStore& keyStore;
    Random& random;
    std::function<int64_t()> secondsSinceEpoch;
};

/// The secure-channel context of one stick. Each `make...` builds a request and its `read...` checks the
/// reply; carrying them is the caller's business. docs/protocol.md has the formats.
///
/// Every failure is thrown (see protocol_errors.h), and a reader that fails first resets what it was
/// building. One thread at a time.
class AuthProtocol {
public:
    enum class ActiveChannel { None = 0, Global = 1, Init = 2, Host = 3 };

    /// `directory` holds the binding file.
    AuthProtocol(std::string serial, const QString& directory,
                 AuthEnvironment environment = AuthEnvironment::standard());

    /// Checks the GCM tag, the message tag and the counter, and returns what follows them, padding included.
    safe_bytes openSealedMessage(const bytes& reply, MbedtlsCipher& decryptCipher, std::string_view tag);
    /// Forgets all handshakes and the device password, but not the binding exchange.
    void resetChannels();

    // Global authentication: both sides know the product's channel constant.
    bytes makeGlobalAuthRequest();
    void readGlobalAuthReply(const bytes& reply);
    bytes makeGlobalAuthConfirm();
    void readGlobalAuthConfirm(const bytes& reply);

    // Initial authentication: both sides know the stick's seed, which is its product key.
    void setInitKey(const safe_bytes& seed);
    bytes makeInitAuthRequest();
    void readInitAuthReply(const bytes& reply);
    bytes makeInitAuthConfirm();
    void readInitAuthConfirm(const bytes& reply);

    // Host authentication: both sides prove what they exchanged at registration.
    bytes makeHostAuthRequest();
    void readHostAuthReply(const bytes& reply);
    bytes makeHostAuthConfirm();
    void readHostAuthConfirm(const bytes& reply);

    // Registration, after initial authentication or else after binding with the add key.
    bytes makeAddHostRequest(bool afterInitAuth, ByteView hostName);
    void readAddHostReply(const bytes& reply, bool afterInitAuth);
    void deleteHostKey();

    // The device password, over the host channel. `version` is 1 or 2.
    bytes makePasswordQuery(int version);
    void readPasswordInfo(const bytes& reply);
    void bindPassword(const safe_bytes& password);
    bytes makePasswordShare();
    void readPasswordShare(const bytes& reply);
    bytes makePasswordConfirm();
    void readPasswordConfirm(const bytes& reply);
    bytes makeSubKey();
    void readSubKeyAck(const bytes& reply);

    // The add key, over the global channel.
    bytes makeBindQuery();
    void readBindInfo(const bytes& reply);
    bytes makeBindShare(const safe_bytes& addKey);
    void readBindShare(const bytes& reply);
    bytes makeBindConfirm();
    void readBindConfirm(const bytes& reply);

    // Device management.
    bytes makeChannelResetRequest();
    void readChannelResetReply(const bytes& reply);
    bytes makeRtcRequest();
    void readRtcReply(const bytes& reply);
    bytes makeStateRequest();
    uint8_t readStateReply(const bytes& reply);
    bytes makeVersionRequest();
    uint32_t readVersionReply(const bytes& reply);
    bytes makeBootRequest(bool byHost);
    void readBootReply(const bytes& reply, bool byHost);
    bytes makeClearRequest();
    void readClearReply(const bytes& reply);
    bytes makeEnewRequest();
    void readEnewReply(const bytes& reply);
    bytes makeErecRequest();
    void readErecReply(const bytes& reply);

    SecureChannel& globalChannel() { return m_globalChannel; }
    SecureChannel& initChannel() { return m_initChannel; }
    SecureChannel& hostChannel() { return m_hostChannel; }
    PasswordExchange& devicePasswordExchange() { return m_devicePasswordExchange; }
    PasswordExchange& bindExchange() { return m_bindExchange; }
    HostBindingStore& bindingStore() { return m_bindingStore; }
    ActiveChannel activeChannel() const { return m_activeChannel; }
    uint32_t messageCounter() const { return m_messageCounter; }
    /// -1 before `makePasswordQuery` and after a password reply that failed.
    int protocolVersion() const { return m_protocolVersion; }

private:
    struct Handshake;
    static const Handshake kGlobalHandshake;
    static const Handshake kInitHandshake;

    SealedMessageWriter beginRequest(std::string_view tag, MbedtlsCipher& cipher, HmacSha256& mac);
    bytes seal(std::string_view tag, KeySet& keys, std::initializer_list<ByteView> fields = {});
    ReplyReader open(const bytes& reply, std::string_view tag, KeySet& keys);
    /// The checked field of a reply that has one or none.
    bytes readField(const bytes& reply, std::string_view tag, KeySet& keys, size_t size = 0);

    bytes makeHandshakeRequest(const Handshake& handshake);
    void readHandshakeReply(const Handshake& handshake, const bytes& reply);
    bytes makeHandshakeConfirm(const Handshake& handshake);
    void readHandshakeConfirm(const Handshake& handshake, const bytes& reply);
    bytes hostAuthTranscript(std::string_view tag) const;

    std::string_view versionedTag(std::string_view version1, std::string_view version2) const;
    void abandonDevicePassword();

    KeySet& activeKeys();
    KeySet& registrationKeys(bool afterInitAuth);
    KeySet& bootKeys(bool byHost);
    KeySet& subKeyKeys();

    const std::string m_serial;
    const AuthEnvironment m_environment;
    SecureChannel m_globalChannel;
    SecureChannel m_initChannel;
    SecureChannel m_hostChannel;
    PasswordExchange m_devicePasswordExchange;
    PasswordExchange m_bindExchange;
    HostBindingStore m_bindingStore;
    uint32_t m_messageCounter; ///< even on requests, odd on replies
    ActiveChannel m_activeChannel = ActiveChannel::None;
    int m_protocolVersion = -1;
};
