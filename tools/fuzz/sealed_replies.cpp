// Each step is one conversation: the host makes its request, and the input's fields come back sealed with
// the right keys, tag, counter and MAC. Otherwise no input would get past the cipher. The replies that only
// come after a right password, add key or stick signature are reached through the stick's own side of those
// exchanges, with a stick key of the target's.

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "device/security/auth_protocol.h"
#include "device/security/crypto/random.h"
#include "device/security/file_key_store.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/watched_folder.h"
#include "stick/protocols/security/crypto.h"
#include "stick/protocols/security/password_verifier.h"
#include "stick/protocols/security/secure_request.h"
#include "support/locations.h"

#include <QJsonArray>

#include <cstdio>
#include <random>

namespace {

using Host = AuthProtocol;

// The type byte that leads the fields of TARNPWD2 and is absent from TARNBND2. asksForSlowHash
// skips it and seeds() cuts it off, so the two must agree on the layout.
constexpr size_t kPasswordTypeSize = 1;

// converse picks one by the step's variant modulo Count: 0 is Whole, 1 is WithoutMac, 2 is None,
// and 3 is Whole again. Count is only the divisor and must stay last.
enum class Sealing : uint8_t { Whole, WithoutMac, None, Count };

/// What a reply is sealed with.
struct Seal {
    // The host's own key set and not a copy, so sealReply starts the cipher and resets the MAC in
    // place. The host must outlive the Seal.
    KeySet& keys;
    bytes covered{}; ///< Known to both sides, and under the MAC before the fields.
};

// One exchange, used in the order request, seal, read. The seal is looked up only after the
// request is made, so that it sees the keys the request has left in the channel. Requests and
// reads are std::function because the table mixes member functions with lambdas, while sealReply
// needs only the tag and the seal.
struct Conversation {
    std::string_view replyTag;
    std::function<void(Host&)> request;
    Seal (*seal)(Host&);
    std::function<void(Host&, const bytes&)> read;
};

// Once a channel has its auth keys nothing more is covered, so the MAC spans just the header and
// the fields.
Seal byGlobal(Host& host)
{
    return {host.globalChannel().authKeys()};
}
Seal byInit(Host& host)
{
    return {host.initChannel().authKeys()};
}
Seal byHost(Host& host)
{
    return {host.hostChannel().authKeys()};
}
Seal byGlobalBase(Host& host)
{
    return {host.globalChannel().baseKeys()};
}
// The reply to a handshake's offer comes before there are auth keys, so it is sealed with the base
// keys. Its MAC also covers the public key the host has just offered, which ties the reply to this
// one offer.
Seal globalOffer(Host& host)
{
    return {byGlobalBase(host).keys, host.globalChannel().publicKey().encode()};
}
// The host handshake borrows the global channel's base keys, but covers the host channel's own
// public key. Mixing up the two channels here would make each such reply fail its MAC.
Seal hostOffer(Host& host)
{
    return {byGlobalBase(host).keys, host.hostChannel().publicKey().encode()};
}
// Unlike hostOffer, both the keys and the public key come from the init channel.
Seal initOffer(Host& host)
{
    return {host.initChannel().baseKeys(), host.initChannel().publicKey().encode()};
}

// Shared by the host's side and ProvingStick, which is what lets an exchange end in success.
safe_bytes password()
{
    return safe_bytes(asBytes("123456"));
}

void sharePassword(Host& host)
{
    // The password is bound before the share is made from it. The share itself is dropped, since
    // the reply to it comes from the input.
    host.bindPassword(password());
    host.makePasswordShare();
}

// The order is part of the input format: converse picks a row by number and script() searches
// forward from row to row, so moving or inserting a row changes what existing inputs mean.
// TARNPWD2 appears twice, at row 8 for version 1 and row 11 for version 2, each followed by the
// share and confirm tags of its version.
const std::vector<Conversation>& conversations()
{
    static const std::vector<Conversation> all{
        {"TARNRPL2", &Host::makeChannelResetRequest, byGlobalBase, &Host::readChannelResetReply},
        {"TARNGLB2", &Host::makeGlobalAuthRequest, globalOffer, &Host::readGlobalAuthReply},
        {"TARNGLB4", &Host::makeGlobalAuthConfirm, byGlobal, &Host::readGlobalAuthConfirm},
        {"TARNREC2", &Host::makeInitAuthRequest, initOffer, &Host::readInitAuthReply},
        {"TARNREC4", &Host::makeInitAuthConfirm, byInit, &Host::readInitAuthConfirm},
        {"TARNHST2", &Host::makeHostAuthRequest, hostOffer, &Host::readHostAuthReply},
        {"TARNHST4", &Host::makeHostAuthConfirm, byHost, &Host::readHostAuthConfirm},
        {"TARNADD2", [](Host& host) { host.makeAddHostRequest(true, asBytes("host")); }, byInit,
         [](Host& host, const bytes& reply) { host.readAddHostReply(reply, true); }},
        {"TARNPWD2", [](Host& host) { host.makePasswordQuery(1); }, byHost, &Host::readPasswordInfo},
        {"TARNPWD4", sharePassword, byHost, &Host::readPasswordShare},
        {"TARNPWD6", &Host::makePasswordConfirm, byHost, &Host::readPasswordConfirm},
        {"TARNPWD2", [](Host& host) { host.makePasswordQuery(2); }, byHost, &Host::readPasswordInfo},
        {"TARNPWE4", sharePassword, byHost, &Host::readPasswordShare},
        {"TARNPWE6", &Host::makePasswordConfirm, byHost, &Host::readPasswordConfirm},
        {"TARNBND2", &Host::makeBindQuery, byGlobal, &Host::readBindInfo},
        {"TARNBND4", [](Host& host) { host.makeBindShare(password()); }, byGlobal, &Host::readBindShare},
        {"TARNBND6", &Host::makeBindConfirm, byGlobal, &Host::readBindConfirm},
        {"TARNRTC2", &Host::makeRtcRequest, byInit, &Host::readRtcReply},
        {"TARNSTA2", &Host::makeStateRequest, byInit, &Host::readStateReply},
        {"TARNAPV2", &Host::makeVersionRequest, byInit, &Host::readVersionReply},
        {"TARNCLE2", &Host::makeClearRequest, byInit, &Host::readClearReply},
        {"TARNENE2", &Host::makeEnewRequest, byHost, &Host::readEnewReply},
        {"TARNERE2", &Host::makeErecRequest, byGlobal, &Host::readErecReply},
        {"TARNBOO2", [](Host& host) { host.makeBootRequest(true); }, byHost,
         [](Host& host, const bytes& reply) { host.readBootReply(reply, true); }},
    };
    return all;
}

/// The same draws for every input, so that a finding can be repeated.
class RepeatableRandom : public Random {
public:
    int fill(uint8_t* out, size_t length) override
    {
        // Keeps the low byte of each draw, so a fill of 32 bytes moves the engine on by 32 draws.
        std::generate_n(out, length, [this] { return uint8_t(m_engine()); });
        return 0;
    }

private:
    // Left at its default seed. run() makes a new one for each input, so the sequence starts over
    // there, but it carries on across the steps of one input.
    std::minstd_rand m_engine;
};

// Lays out a reply as the IV in clear, then the encrypted header, fields and MAC, then the
// cipher's tag. Call it after the request, whose message counter it uses.
bytes sealReply(Host& host, const Conversation& conversation, ByteView fields, Sealing sealing)
{
    // The input then stands for the whole message, with its own idea of IV, ciphertext and tag.
    if (sealing == Sealing::None)
        return {fields.begin(), fields.end()};

    const auto [keys, covered] = conversation.seal(host);
    // Setting the lowest bit gives replies an odd number: a counter of 6 becomes 7, and 7 stays 7.
    const bytes header
        = ByteWriter().append(asBytes(conversation.replyTag)).u32(host.messageCounter() | 1).take();
    const bytes iv(MbedtlsCipher::kIvSize);
    MemoryOutputStream reply;
    reply.write(iv);
    keys.encryptCipher.start(iv);
    keys.encryptCipher.update(header, reply);
    keys.encryptCipher.update(fields, reply);
    // What is covered enters the MAC between the header and the fields, but is never written to
    // the reply. Without the MAC the reply still gets a right cipher tag, so it passes the cipher
    // and has to be caught by the MAC check.
    if (sealing == Sealing::Whole)
        keys.encryptCipher.update(keys.mac.reset().update(header).update(covered).update(fields).finish(),
                                  reply);
    keys.encryptCipher.finishWithTag(MbedtlsCipher::kTagSize, reply);
    return reply.take();
}

/// A stick may ask for a password hash that takes seconds, which is no fault but would stall the search.
bool asksForSlowHash(std::string_view tag, ByteView fields)
{
    // Both ends of the range are skipped. A cost of 16, 1 and 1 gives 16 and is run; 16, 8 and 2
    // gives 256 and is skipped; anything over 33554432 is run again, as the host is expected to
    // refuse it without hashing.
    constexpr double kSlowFrom = 256;
    constexpr double kRefusedAbove = 1 << 25;
    // No other reply carries hash costs, so none of the others is held back.
    if (tag != "TARNPWD2" && tag != "TARNBND2")
        return false;

    ByteReader reader(fields);
    reader.skip(tag == "TARNPWD2" ? kPasswordTypeSize : 0);
    // A block with its length in front lies before the three cost numbers, and its size is up to
    // the input.
    reader.skip(reader.u32());
    // Multiplied as doubles, since three 32-bit numbers can overflow 64 bits. The order in which
    // the three are read is left open by the language, but the product is the same either way.
    const double work = double(reader.u32()) * reader.u32() * reader.u32();
    return work >= kSlowFrom && work <= kRefusedAbove;
}

/// The key material of the three channels, which the target chooses.
struct ChannelMaterial {
    // confirmChannels gives these same bytes to the host's channels, and ProvingStick opens the
    // host's requests with them, so they must not change within one input.
    QByteArray global;
    QByteArray init;
    QByteArray host;
};

// Its hash goes into the password verifier and the signed transcript, so the Host in run() must be
// made with the same serial.
constexpr char kSerial[] = "TX0001";
/// Cheap enough not to stall the search.
constexpr quint32 kScryptCost = 16;
// Sent as the type in the TARNPWD2 answer, and put before the add key when that is hashed.
constexpr uint8_t kPinType = 2;

QByteArray qBytes(const bytes& data)
{
    // The size is passed along, so a zero byte in the data does not end the copy.
    return QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
}

bytes stdBytes(const QByteArray& data)
{
    return {data.begin(), data.end()};
}

/// The stick's side of a password or add-key exchange, which it leads to the end with the right password.
class ProvingStick {
public:
    // run() gives these to the Host, and expect() takes the point seeds from them. With different
    // seeds the two sides would not arrive at the same keys.
    static inline const ChannelConstants kConstants{bytes(32, 1), bytes(32, 2), bytes(32, 3)};

    /// Opens `request` under `keys`, and answers it with `tag` and `fields`.
    static bytes answer(const bytes& request, const QByteArray& keys, const char* tag,
                        const QByteArray& fields)
    {
        // Failure to open is put down to the host, because the keys are the ones the target itself
        // gave to the channel.
        const std::optional<SecureRequest> opened = SecureRequest::open(qBytes(request), keys);
        check(opened.has_value(), "the host seals its request with the keys of its channel");
        return stdBytes(opened->reply(tag, fields));
    }

    /// Runs the device password exchange of `version` to its end.
    void unlock(Host& host, const QByteArray& hostKeys, int version)
    {
        // Both versions begin with TARNPWD2. They part at the share, where version 1 answers with
        // TARNPWD4 and TARNPWD6, and version 2 with TARNPWE4 and TARNPWE6.
        const bool first = version == 1;
        // Must come first, as it creates the verifier that supplies the hash block below. The
        // password goes in without a type byte here, unlike in acceptAddKey.
        expect(toByteArray(password()));
        // The fields are the type byte, the hash block and eight closing bytes, the same layout
        // that seeds() takes apart.
        host.readPasswordInfo(answer(host.makePasswordQuery(version), hostKeys, "TARNPWD2",
                                     char(kPinType) + m_verifier->scryptBlock() + QByteArray(8, 0)));
        host.bindPassword(password());
        // Opened by hand instead of through answer(), because the stick needs the host's point out
        // of the request before it can work out the fields of its reply.
        const bytes share = host.makePasswordShare();
        const std::optional<SecureRequest> opened = SecureRequest::open(qBytes(share), hostKeys);
        check(opened.has_value(), "the host seals its share");
        SecureRequest request = *opened;
        // take() removes the point from the front of the request, which is why a copy that can be
        // changed is needed.
        const QByteArray Y = m_verifier->answerShare(request.take(kEncodedPointSize));
        host.readPasswordShare(stdBytes(request.reply(first ? "TARNPWD4" : "TARNPWE4", Y)));
        host.readPasswordConfirm(answer(host.makePasswordConfirm(), hostKeys, first ? "TARNPWD6" : "TARNPWE6",
                                        m_verifier->ownConfirmation()));
        // Not throwing is not enough: the host must also count the exchange as confirmed, or the
        // conversations after it would start from the wrong state.
        check(host.devicePasswordExchange().isConfirmed(), "a right password is taken");
    }

    /// Runs the add-key exchange to its end.
    void acceptAddKey(Host& host, const QByteArray& globalKeys)
    {
        // The host hashes the add key behind the byte of its type, as the stick does.
        expect(char(kPinType) + toByteArray(password()));
        host.readBindInfo(answer(host.makeBindQuery(), globalKeys, "TARNBND2", m_verifier->scryptBlock()));
        const bytes share = host.makeBindShare(password());
        SecureRequest request = *SecureRequest::open(qBytes(share), globalKeys);
        // From here on the verifier has the keys shared with the host, which seal the registration
        // that follows.
        const QByteArray Y = m_verifier->answerShare(request.take(kEncodedPointSize));
        host.readBindShare(stdBytes(request.reply("TARNBND4", Y)));
        host.readBindConfirm(
            answer(host.makeBindConfirm(), globalKeys, "TARNBND6", m_verifier->ownConfirmation()));
        check(host.bindExchange().isConfirmed(), "a right add key is taken");
    }

    /// Registers the host by add key, under a stick key of the target's, and then has the host prove
    /// itself and the stick sign the handshake. The handshake's keys are the host's own.
    void authenticateHost(Host& host, const ChannelMaterial& keys)
    {
        // Must come first: the registration below is opened with the keys this exchange leaves in
        // the verifier.
        acceptAddKey(host, keys.global);
        SecureRequest registration
            = *SecureRequest::open(qBytes(host.makeAddHostRequest(false, asBytes("host"))), sharedKeys());
        // Fields come off the front in order. The first two are dropped, but must be taken to
        // reach the third, the random value that the signature later covers.
        registration.take(kBindingRandomSize);
        registration.take(kEncodedPointSize);
        const QByteArray registrationRandom = registration.take(kBindingRandomSize);
        // The point the host registers for this stick. It belongs to the same scalar that signs
        // the transcript below, so the host can check that signature.
        const QByteArray stickPoint = crypto::Curve::p256().timesGenerator(kStickScalar());
        host.readAddHostReply(
            stdBytes(registration.reply("TARNADD2", stickPoint + QByteArray(kBindingRandomSize, 7))), false);

        // The handshake point is on secp256k1, while the registered signing point is on P-256. The
        // two are not interchangeable, although one scalar makes both.
        const QByteArray peer = crypto::Curve::secp256k1().timesGenerator(kStickScalar());
        host.makeHostAuthRequest();
        // The point follows a byte of 1, the same shape that seeds() builds as knownHost.
        host.readHostAuthReply(
            sealReply(host, conversationOf("TARNHST2"), asBytes('\1' + peer), Sealing::Whole));
        host.makeHostAuthConfirm();
        // The host must arrive at the same bytes in the same order: label, hash of the serial, the
        // random value from the registration request, the host's point, then the stick's. Both
        // points are read from the channel after the handshake reply, which is when the peer's
        // point is known.
        const QByteArray transcript = "TARNHST4" + crypto::sha256(kSerial) + registrationRandom
                                      + qBytes(host.hostChannel().publicKey().encode())
                                      + qBytes(host.hostChannel().peerPublicKey().encode());
        const QByteArray signature = crypto::sign(kStickScalar(), transcript);
        host.readHostAuthConfirm(
            sealReply(host, conversationOf("TARNHST4"), asBytes(signature), Sealing::Whole));
        check(host.hostChannel().isConfirmed(), "the stick's signature is taken");
    }

    // Holds only after unlock or acceptAddKey has run, as there is no verifier before that.
    QByteArray sharedKeys() const { return m_verifier->sharedKeys(); }

private:
    static QByteArray kStickScalar()
    {
        // Hashed from a fixed text and reduced to the curve's range, so each call gives the same
        // scalar without storing it.
        return crypto::Curve::p256().reduce(crypto::sha256("test stick key"));
    }

    static const Conversation& conversationOf(std::string_view tag)
    {
        const auto& all = conversations();
        // Finds the first row with the tag, which must exist. It suits the two handshake tags used
        // here, which occur once each; for TARNPWD2 it would find only version 1.
        return *std::find_if(all.begin(), all.end(),
                             [&](const Conversation& each) { return each.replyTag == tag; });
    }

    PasswordVerifier& expect(const QByteArray& typedPassword)
    {
        // Replaces the verifier of any earlier exchange, and its shared keys with it.
        return m_verifier.emplace(
            crypto::sha256(kSerial), typedPassword, kScryptCost,
            PasswordVerifier::PointSeeds{qBytes(kConstants.pointSeedM), qBytes(kConstants.pointSeedN)});
    }

    std::optional<PasswordVerifier> m_verifier;
};

/// A reply that only a stick which has seen the right password or add key can seal.
struct ProvenConversation {
    const char* replyTag;
    // Runs before the request and brings the host to where that request is allowed. Whatever it
    // throws is reported as a fault, not taken as a refusal.
    void (*prove)(ProvingStick&, Host&, const ChannelMaterial&);
    // Hands the request back, since the stick has to open it with the shared keys in order to
    // reply to it.
    bytes (*request)(Host&);
    void (*read)(Host&, const bytes&);
    /// The keys of a channel of the host's, unless the reply is sealed with the keys that the proof shares.
    Seal (*channel)(Host&) = nullptr;
};

// These rows are numbered on from conversations(), and afterProof() names them by position, so
// their order is part of the input format too.
const std::vector<ProvenConversation>& provenConversations()
{
    static const std::vector<ProvenConversation> all{
        {"TARNSUB2",
         [](ProvingStick& stick, Host& host, const ChannelMaterial& keys) {
             // Differs from the next row only in the password version, so that the same
             // acknowledgement is reached from both.
             stick.unlock(host, keys.host, 2);
         },
         [](Host& host) { return host.makeSubKey(); },
         [](Host& host, const bytes& reply) { host.readSubKeyAck(reply); }},
        {"TARNSUB2",
         [](ProvingStick& stick, Host& host, const ChannelMaterial& keys) {
             stick.unlock(host, keys.host, 1);
         },
         [](Host& host) { return host.makeSubKey(); },
         [](Host& host, const bytes& reply) { host.readSubKeyAck(reply); }},
        {"TARNBOO2",
         [](ProvingStick& stick, Host& host, const ChannelMaterial& keys) {
             stick.unlock(host, keys.host, 2);
         },
         [](Host& host) { return host.makeBootRequest(false); },
         [](Host& host, const bytes& reply) { host.readBootReply(reply, false); }},
        {"TARNADD2",
         [](ProvingStick& stick, Host& host, const ChannelMaterial& keys) {
             stick.acceptAddKey(host, keys.global);
         },
         [](Host& host) { return host.makeAddHostRequest(false, asBytes("host")); },
         [](Host& host, const bytes& reply) { host.readAddHostReply(reply, false); }},
        {"TARNBOO2",
         [](ProvingStick& stick, Host& host, const ChannelMaterial& keys) {
             // The only row with a channel: after the signature the boot reply is sealed with the
             // host channel's keys, not with those shared by the add key.
             stick.authenticateHost(host, keys);
         },
         [](Host& host) { return host.makeBootRequest(true); },
         [](Host& host, const bytes& reply) { host.readBootReply(reply, true); }, byHost},
    };
    return all;
}

/// As though each handshake had just succeeded.
void confirmChannels(Host& host, const ChannelMaterial& keys)
{
    for (auto [channel, material] :
         {std::pair{&host.globalChannel(), &keys.global}, std::pair{&host.initChannel(), &keys.init},
          std::pair{&host.hostChannel(), &keys.host}}) {
        // The keys go in before the channel is confirmed, so it is never confirmed with the keys
        // of an earlier conversation.
        channel->setAuthKeys(asBytes(*material));
        channel->confirm();
    }
}

void converseAfterProof(Host& host, const ChannelMaterial& keys, const ProvenConversation& conversation,
                        const FuzzStep& step)
{
    // The conversations before may have left the channels reset, where no exchange may begin.
    confirmChannels(host, keys);
    // New for each step, so no verifier is carried over from an earlier proof.
    ProvingStick stick;
    try {
        conversation.prove(stick, host, keys);
    } catch (const std::exception& error) {
        // The target's stick is right, so only a fault of the host refuses it.
        std::fprintf(stderr, "%s\n", error.what());
        check(false, "a right password, add key or signature is taken");
    }
    const bytes request = conversation.request(host);
    // An odd variant leaves out the MAC. Unsealed replies are left to the plain conversations.
    const bool forged = step.variant % 2;
    if (conversation.channel) {
        // sealReply looks only at the tag and the seal, so the request and the read stay empty.
        const Conversation sealing{conversation.replyTag, {}, conversation.channel, {}};
        conversation.read(host,
                          sealReply(host, sealing, step.data, forged ? Sealing::WithoutMac : Sealing::Whole));
    } else {
        const std::optional<SecureRequest> opened = SecureRequest::open(qBytes(request), stick.sharedKeys());
        check(opened.has_value(), "the host seals what follows a proof with the keys that it shares");
        const QByteArray fields = toByteArray(step.data);
        conversation.read(host, stdBytes(forged ? opened->replyWithoutMac(conversation.replyTag, fields)
                                                : opened->reply(conversation.replyTag, fields)));
    }
    // Reached only when the read did not throw, so with a forged reply getting here is itself the
    // finding.
    check(!forged, "a forged reply is refused");
}

void converse(Host& host, const ChannelMaterial& keys, const FuzzStep& step)
{
    // With 24 plain rows and 5 proven ones, kind 3 is plain row 3, kind 26 is proven row 2, and
    // kind 29 wraps round to plain row 0.
    const size_t choice = step.kind % (conversations().size() + provenConversations().size());
    if (choice >= conversations().size())
        return converseAfterProof(host, keys, provenConversations()[choice - conversations().size()], step);
    const Conversation& conversation = conversations()[choice];
    const auto sealing = Sealing(step.variant % uint8_t(Sealing::Count));
    // Only a whole reply is held back, since the check below expects the others to be refused,
    // TARNRPL2 without its MAC aside.
    if (sealing == Sealing::Whole && asksForSlowHash(conversation.replyTag, step.data))
        return;

    // The request is dropped, but making it sets the counter and offered key that sealReply reads.
    conversation.request(host);
    conversation.read(host, sealReply(host, conversation, step.data, sealing));
    // The channel reset reply is the one that may be taken without a MAC. Sent with no sealing at
    // all, it must still be refused.
    const bool needsNoMac = conversation.replyTag == "TARNRPL2";
    check(sealing == Sealing::Whole || (sealing == Sealing::WithoutMac && needsNoMac),
          "a forged reply is refused");
}

void run(ByteView input)
{
    // Declared first and so destroyed last, after the key store and the host that work inside it.
    const WatchedFolder folder;
    RepeatableRandom random;
    FileKeyStore keyStore(folder.path() + "/keys", random);
    // The clock stands still at 1000, so that a finding does not depend on when it is run.
    Host host(kSerial, folder.path(), {ProvingStick::kConstants, keyStore, random, [] { return 1000; }});
    // Braces fix the order of the draws: global, then init, then host.
    const ChannelMaterial keys{qBytes(random.randomBytes(KeySet::kMaterialSize)),
                               qBytes(random.randomBytes(KeySet::kMaterialSize)),
                               qBytes(random.randomBytes(KeySet::kMaterialSize))};
    // Lets an input open with any conversation, without first having to get through the
    // handshakes.
    confirmChannels(host, keys);

    for (const FuzzStep& step : FuzzStep::split(input)) {
        try {
            // One host serves all the steps, so what a conversation leaves behind is there for the
            // next. The exception is caught inside the loop so that a refusal does not end the
            // input.
            converse(host, keys, step);
        } catch (const std::exception&) {
            // That is how a reply is refused. The host must be fit for the next conversation.
        }
    }
}

/// The fields of the known answer with this tag.
bytes knownFields(const char* session, const char* tag)
{
    const QJsonObject vectors = vectorFile("secure_channel.json");
    for (const QJsonValue step : vectors["sessions"][session]["steps"].toArray()) {
        // The first step with the tag wins, should a session hold several.
        if (step["reply"]["tag"] != tag)
            continue;
        const bytes plaintext = hexToBytes(step["reply"]["plaintext"].toString().toStdString());
        // Cuts off the header and the MAC, because sealReply adds its own around the fields.
        return {plaintext.begin() + kMessageHeaderSize, plaintext.end() - kMacSize};
    }
    throw std::runtime_error("no such known answer");
}

/// Each tag is looked for from the one before it on, which tells the two versions of TARNPWD2 apart.
QByteArray script(std::initializer_list<std::pair<std::string_view, bytes>> replies)
{
    QByteArray input;
    size_t kind = 0;
    for (const auto& [tag, fields] : replies) {
        // The search starts at the row last used and wraps at the end. After TARNPWD6 at row 10
        // the next TARNPWD2 is row 11, not row 8. Each tag must be in the table, or the loop would
        // not end.
        while (conversations()[kind].replyTag != tag)
            kind = (kind + 1) % conversations().size();
        input += FuzzStep{.kind = uint8_t(kind), .data = fields}.encoded();
    }
    return input;
}

QByteArray afterProof(size_t proven, const bytes& fields)
{
    // Proven row 0 becomes kind 24, just past the last plain row.
    return FuzzStep{.kind = uint8_t(conversations().size() + proven), .data = fields}.encoded();
}

QByteArrayList seeds()
{
    const bytes point = knownFields("by_seed", "TARNREC2");
    const bytes registration = knownFields("by_seed", "TARNADD2");
    const bytes knownHost = ByteWriter().u8(1).append(point).take();
    const bytes info = knownFields("unlock_v1", "TARNPWD2");
    // Without the type byte in front and the eight bytes at the end, the password info is laid out
    // as TARNBND2 expects.
    const bytes hashCost(info.begin() + kPasswordTypeSize, info.end() - sizeof(uint64_t));
    // Has the length of a confirmation but not its value, so the seed shows the search the shape
    // of the exchange without completing it.
    const bytes proof(kSha256Size, 1);
    return {
        script({{"TARNRPL2", {}}, {"TARNGLB2", point}, {"TARNGLB4", {}}, {"TARNERE2", {}}}),
        script({{"TARNREC2", point},
                {"TARNREC4", {}},
                {"TARNRTC2", {}},
                {"TARNSTA2", {2}},
                {"TARNAPV2", {2, 0, 0, 0}},
                {"TARNCLE2", {}}}),
        script({{"TARNADD2", registration}, {"TARNHST2", knownHost}, {"TARNHST4", bytes(kSignatureSize, 1)}}),
        script({{"TARNPWD2", info},
                {"TARNPWD4", point},
                {"TARNPWD6", proof},
                {"TARNPWD2", info},
                {"TARNPWE4", point},
                {"TARNPWE6", proof}}),
        script({{"TARNBND2", hashCost}, {"TARNBND4", point}, {"TARNBND6", proof}}),
        script({{"TARNENE2", {}}, {"TARNBOO2", {}}}),
        afterProof(0, {}) + afterProof(1, {}) + afterProof(2, {}),
        afterProof(3, registration),
        afterProof(4, {})};
}

} // namespace

// The name is what --target= is compared with, and run and seeds are reached from outside only
// through this object.
const FuzzTarget kSealedReplies{"sealed_replies", run, seeds};
