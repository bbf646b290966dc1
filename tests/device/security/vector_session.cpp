/*
 * Replays a recorded session on a real AuthProtocol, so that the frames it builds and accepts can
 * be held against recorded ones. The constructor picks the session out of the JSON file, hands the
 * protocol its keys and clock, and replays a bind exchange where the session has keys for one.
 * From then on makeRequest and readReply take turns, and playUpTo runs them in the recorded order.
 * The protocol's random draws come from a shared queue, so each recorded value has to be queued
 * before the call that draws it. The last two methods produce altered messages that still carry a
 * valid MAC or seal.
 */
#include "vector_session.h"

#include "support/support.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <map>

namespace {

// Fills a draw that no queued value fits. It is constant, so that such draws are the same in each
// run.
constexpr uint8_t kPadding = 0xA5;

// Empty parts add nothing, so joining only empty parts gives an empty result, which keyMaterial
// relies on for absent keys.
bytes joined(std::initializer_list<bytes> parts)
{
    bytes all;
    for (const bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A missing counter reads as 0. The cast keeps the low 32 bits, so 4294967297 would become 1.
bytes counterOf(const QJsonValue& message)
{
    return u32LeBytes(static_cast<uint32_t>(message["counter"].toInteger()));
}

} // namespace

// A missing or non-string value turns into an empty string first, so looking up an absent key is
// no error here.
bytes fromHex(const QJsonValue& value)
{
    return hexToBytes(value.toString().toStdString());
}

int VectorSession::ScriptedRandom::fill(uint8_t* out, size_t length)
{
    // The first queued value of exactly the wanted length is taken. With lengths 4, 12 and 32
    // queued, a draw of 12 takes the second and leaves the others. Values of equal length
    // therefore come out in the order in which they were queued.
    const auto draw = std::ranges::find(planned, length, &bytes::size);
    if (draw == planned.end()) {
        // This reports success as well, so a value that was never queued shows up later as a frame
        // that differs, not as a failed draw.
        std::fill_n(out, length, kPadding);
        return 0;
    }
    std::ranges::copy(*draw, out);
    // Each queued value serves one draw. One that is never drawn stays and would go to a later
    // draw of the same length.
    planned.erase(draw);
    return 0;
}

// The members are initialised in the order of the header: m_session reads m_file, and m_keyStore
// takes m_folder and m_random, so those have to be declared first.
VectorSession::VectorSession(const QString& name)
    : m_file(vectorFile("secure_channel.json"))
    , m_session(m_file["sessions"][name].toObject())
    , m_folder(makeTempFolder())
    , m_keyStore(m_folder + "/keys", m_random)
{
    const QJsonValue device = m_file["device"];
    const ChannelConstants constants{fromHex(device["channel_constant"]), fromHex(device["point_seed_m"]),
                                     fromHex(device["point_seed_n"])};
    // Queued before the protocol is constructed, so that even a draw made by its constructor gets
    // the recorded counter.
    m_random.planned.push_back(counterOf(m_session["steps"][0]["request"]));
    m_protocol.emplace(device["serial"].toString().toStdString(), m_folder,
                       AuthEnvironment{constants, m_keyStore, m_random, [this] { return now(); }});

    protocol().setInitKey(safe_bytes(fromHex(device["seed"])));
    assumeAuthenticated(protocol().hostChannel(), "host_auth");
    assumeAuthenticated(protocol().globalChannel(), "global_auth");
    if (!keyMaterial("bind_shared").empty())
        runBindExchange();
}

// Returns the cipher key followed by the MAC key, and an empty result for an unknown name, which
// callers take to mean that the session has no such keys. A name found among the file's keys wins
// over the same name in the session.
bytes VectorSession::keyMaterial(const QString& name) const
{
    const QJsonValue keys
        = m_file["keys"].toObject().contains(name) ? m_file["keys"][name] : m_session["keys"][name];
    return joined({fromHex(keys["cipher"]), fromHex(keys["mac"])});
}

void VectorSession::assumeAuthenticated(SecureChannel& channel, const QString& keys)
{
    // Without recorded keys the channel stays as it is, and the session has to authenticate
    // through its own steps.
    if (keyMaterial(keys).empty())
        return;
    channel.setAuthKeys(keyMaterial(keys));
    channel.confirm();
}

void VectorSession::runBindExchange()
{
    const QJsonValue values = m_session["exchange"];
    const auto cost = [&](const char* name) { return u32LeBytes(values["scrypt"][name].toInt()); };
    const bytes salt = fromHex(values["scrypt"]["salt"]);

    PasswordExchange& exchange = protocol().bindExchange();
    // The salt goes in behind its length, then the three costs. With 4 bytes for each number, a
    // 16-byte salt gives 4 + 16 + 12 = 32 bytes.
    exchange.setParameters(PasswordType::Pin,
                           joined({u32LeBytes(salt.size()), salt, cost("N"), cost("r"), cost("p")}));
    exchange.bindPassword(fromHex(values["scrypt_input"]));
    // The recorded X follows from this scalar, so it is queued before start() draws it.
    plan("exchange", {"x"});
    EXPECT_EQ(exchange.start().encode(), fromHex(values["X"]));
    exchange.processPeerShare(MbedtlsCurve::secp256k1()->decodePoint(fromHex(values["Y"])));
    EXPECT_EQ(exchange.confirmation(), safe_bytes(fromHex(values["host_confirmation"])));
    exchange.verifyConfirmation(fromHex(values["stick_confirmation"]));
}

// Queues the values in the order of `names`. An empty `object` reads them from the top level of
// the session.
void VectorSession::plan(const QString& object, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        m_random.planned.push_back(fromHex(object.isEmpty() ? m_session[name] : m_session[object][name]));
}

bytes VectorSession::makeRequest(const QJsonObject& request)
{
    // Requests that need no argument. Those that need one, or further random values, are handled
    // below before the table is consulted.
    static const std::map<QString, bytes (AuthProtocol::*)()> plainBuilders{
        {"TARNRPLG", &AuthProtocol::makeChannelResetRequest},
        {"TARNREC3", &AuthProtocol::makeInitAuthConfirm},
        {"TARNRTC1", &AuthProtocol::makeRtcRequest},
        {"TARNSTAT", &AuthProtocol::makeStateRequest},
        {"TARNAPV1", &AuthProtocol::makeVersionRequest},
        {"TARNCLER", &AuthProtocol::makeClearRequest},
        {"TARNPWD5", &AuthProtocol::makePasswordConfirm},
        {"TARNPWE5", &AuthProtocol::makePasswordConfirm},
        {"TARNSUBK", &AuthProtocol::makeSubKey},
        {"TARNENEW", &AuthProtocol::makeEnewRequest},
        {"TARNEREC", &AuthProtocol::makeErecRequest},
    };
    const QString tag = request["tag"].toString();
    m_random.planned.push_back(fromHex(request["iv"]));

    if (tag == "TARNRECA") {
        plan({}, {"host_scalar"});
        return protocol().makeInitAuthRequest();
    }
    if (tag == "TARNADD1") {
        // Values of equal length are told apart by their order alone, so this list has to follow
        // the order in which the protocol draws them.
        plan("registration", {"host_p256_scalar", "host_random", "registration_random"});
        const QByteArray name = m_session["registration"]["host_name_text"].toString().toUtf8();
        return protocol().makeAddHostRequest(afterInitAuth(), asBytes(name));
    }
    if (tag == "TARNPWD3" || tag == "TARNPWE3") {
        const QByteArray password = m_session["exchange"]["password_text"].toString().toUtf8();
        protocol().bindPassword(
            withTypePrefix(protocol().devicePasswordExchange().passwordType(), asBytes(password)));
        plan("exchange", {"x"});
        return protocol().makePasswordShare();
    }
    if (tag == "TARNPWDA")
        return protocol().makePasswordQuery(m_session["protocol_version"].toInt());
    if (tag == "TARNBOOT")
        return protocol().makeBootRequest(bootsByHost());
    // at() throws for a tag that is not in the table, so an unknown request ends the test instead
    // of being skipped.
    return (protocol().*plainBuilders.at(tag))();
}

void VectorSession::readReply(const QString& tag, const bytes& frame)
{
    static const std::map<QString, void (AuthProtocol::*)(const bytes&)> plainReaders{
        {"TARNRPL2", &AuthProtocol::readChannelResetReply}, {"TARNREC2", &AuthProtocol::readInitAuthReply},
        {"TARNREC4", &AuthProtocol::readInitAuthConfirm},   {"TARNRTC2", &AuthProtocol::readRtcReply},
        {"TARNCLE2", &AuthProtocol::readClearReply},        {"TARNPWD2", &AuthProtocol::readPasswordInfo},
        {"TARNPWD4", &AuthProtocol::readPasswordShare},     {"TARNPWE4", &AuthProtocol::readPasswordShare},
        {"TARNPWD6", &AuthProtocol::readPasswordConfirm},   {"TARNPWE6", &AuthProtocol::readPasswordConfirm},
        {"TARNSUB2", &AuthProtocol::readSubKeyAck},         {"TARNENE2", &AuthProtocol::readEnewReply},
        {"TARNERE2", &AuthProtocol::readErecReply},
    };
    if (tag == "TARNSTA2")
        EXPECT_EQ(protocol().readStateReply(frame), m_session["state"].toInt());
    else if (tag == "TARNAPV2")
        EXPECT_EQ(protocol().readVersionReply(frame), m_session["version"].toInteger());
    else if (tag == "TARNADD2")
        protocol().readAddHostReply(frame, afterInitAuth());
    else if (tag == "TARNBOO2")
        protocol().readBootReply(frame, bootsByHost());
    else
        (protocol().*plainReaders.at(tag))(frame);
}

// The reply is returned unread, so that the caller can alter it before passing it on. With replies
// A, B and C, asking for B makes request A, reads A, makes request B and returns B.
QJsonObject VectorSession::playUpTo(const QString& replyTag)
{
    for (const QJsonValue step : steps()) {
        makeRequest(step["request"].toObject());
        const QJsonObject reply = step["reply"].toObject();
        if (reply["tag"] == replyTag)
            return reply;
        readReply(reply["tag"].toString(), frameOf(reply));
    }
    throw std::runtime_error("the session has no " + replyTag.toStdString());
}

bytes VectorSession::frameOf(const QJsonObject& message)
{
    return toBytes(QByteArray::fromBase64(message["frame"].toString().toLatin1()));
}

bytes VectorSession::reseal(const QJsonObject& message, const bytes& plaintext) const
{
    const bytes key = keyMaterial(message["cipher_keys"].toString());
    const bytes iv = fromHex(message["iv"]);
    bytes text(plaintext.size());
    bytes tag(16);
    int size = 0;
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> cipher(EVP_CIPHER_CTX_new(),
                                                                                 EVP_CIPHER_CTX_free);
    // Only the first 32 bytes of the key material are read here, which is the cipher key; the MAC
    // key behind it is ignored.
    EVP_EncryptInit(cipher.get(), EVP_aes_256_gcm(), key.data(), iv.data());
    EVP_EncryptUpdate(cipher.get(), text.data(), &size, plaintext.data(), static_cast<int>(plaintext.size()));
    // GCM has no padding, so this writes no bytes and `tag` merely serves as a valid pointer. The
    // tag can be fetched only after this call.
    EVP_EncryptFinal(cipher.get(), tag.data(), &size);
    EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag.size()), tag.data());
    return joined({iv, text, tag});
}

// The last kMacSize bytes of the plaintext are an HMAC-SHA256 over all bytes before them. The
// field has to fit inside the plaintext, which is not grown, and whatever it writes into the MAC
// itself is overwritten.
bytes VectorSession::withField(const QJsonObject& message, size_t offset, const bytes& field) const
{
    bytes plaintext = fromHex(message["plaintext"]);
    std::ranges::copy(field, plaintext.data() + offset);
    const bytes keys = keyMaterial(message["mac_keys"].toString());
    const size_t covered = plaintext.size() - kMacSize;
    // The MAC key is the second half of the key material, behind the 32 bytes of the cipher key.
    HMAC(EVP_sha256(), keys.data() + 32, 32, plaintext.data(), covered, plaintext.data() + covered, nullptr);
    return plaintext;
}
