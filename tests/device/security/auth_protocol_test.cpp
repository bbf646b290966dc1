/*
 * Plays the recorded sessions of secure_channel.json through AuthProtocol and compares what comes
 * out. VectorSession makes the requests and feeds in the replies, in the recorded order, because
 * later steps build on the state that earlier ones left. The refusal tests play a session up to a
 * given reply, let a Spoiler turn that reply into another frame, and then check both the error
 * text and the state that remains. Another test searches the memory of the process for a secret
 * that should be gone.
 */
#include "device/security/auth_protocol.h"

#include "failure_of.h"
#include "support/support.h"
#include "vector_session.h"

#include <QFile>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// mbedTLS returns this code, MBEDTLS_ERR_ECP_INVALID_KEY, for a well-formed point whose
// coordinates do not satisfy the curve equation.
const std::string kOffCurve = "mbedtls error -0x4c80";

// Offsets within a plaintext.
constexpr size_t kCounter = kMessageTagSize;
// What stands here depends on the message: in TARNREC2 it is the format byte of a point, in
// TARNPWD2 the password type.
constexpr size_t kFirstField = kMessageHeaderSize;
// The password type takes one byte, so the four-byte salt length follows it directly.
constexpr size_t kSaltLength = kFirstField + 1;
constexpr size_t kThrottle = kSaltLength + 48;

using Spoiler = std::function<bytes(const VectorSession&, const QJsonObject& reply)>;

// The frame is not sealed again, so the changed bit breaks the GCM tag and nothing inside the
// message is looked at.
Spoiler flippedBit()
{
    return [](const VectorSession&, const QJsonObject& reply) {
        bytes frame = VectorSession::frameOf(reply);
        frame[frame.size() / 2] ^= 1;
        return frame;
    };
}

// The size must be below that of the frame, since resize() would otherwise append zeros instead of
// cutting.
Spoiler frameCutTo(size_t size)
{
    return [size](const VectorSession&, const QJsonObject& reply) {
        bytes frame = VectorSession::frameOf(reply);
        frame.resize(size);
        return frame;
    };
}

/// Sealed with the right keys, so that the checks behind the GCM tag are reached.
Spoiler plaintextChanged(const std::function<void(bytes&)>& change)
{
    return [change](const VectorSession& session, const QJsonObject& reply) {
        bytes plaintext = fromHex(reply["plaintext"]);
        change(plaintext);
        return session.reseal(reply, plaintext);
    };
}

// The MAC ends the plaintext, so changing its last byte leaves the fields intact. The new GCM tag
// is right, which makes the MAC comparison the check that must refuse the message.
Spoiler wrongMac()
{
    return plaintextChanged([](bytes& plaintext) { plaintext.back() ^= 1; });
}

// Shifts the end of the message, so that parsing fails before the MAC counts: the cases expect
// "invalid input" or "eof" here, not "security".
Spoiler oneByteShort()
{
    return plaintextChanged([](bytes& plaintext) { plaintext.pop_back(); });
}

/// With a correct MAC as well.
Spoiler fieldSet(size_t offset, const bytes& field)
{
    // Captures copies, because the spoiler runs after the caller's field, often a temporary, is
    // gone.
    return [=](const VectorSession& session, const QJsonObject& reply) {
        return session.reseal(reply, session.withField(reply, offset, field));
    };
}

// Keeps the format byte and replaces the 64 bytes of x and y. The point therefore passes the check
// of its form and fails only when its coordinates are tested.
Spoiler pointOffCurve()
{
    return fieldSet(kFirstField + 1, bytes(64, 1));
}

// The MAC is made anew over the changed counter, so only the counter check can refuse the reply.
// With a reply numbered 6, a distance of -1 gives 5 and -2 gives 4.
Spoiler counterMovedBy(int distance)
{
    return [distance](const VectorSession& session, const QJsonObject& reply) {
        // The new value depends on the reply, so the inner spoiler can be built only now and is
        // called at once.
        return fieldSet(kCounter, u32LeBytes(reply["counter"].toInteger() + distance))(session, reply);
    };
}

/// Counts the copies of a secret in this process's heap, where a freed buffer keeps what it held. It holds
/// the secret masked, and takes what it needs before the work that it checks, so that it finds and leaves
/// no copy of its own.
class HeapSearch {
public:
    explicit HeapSearch(const QJsonValue& hex)
        : m_masked(QByteArray::fromHex(hex.toString().toLatin1()))
        , m_maps("/proc/self/maps")
        , m_listing(1 << 20, '\0')
    {
        // Masks in place, which overwrites the only raw copy made here. The hex text it came from
        // does not match a search for raw bytes.
        for (char& byte : m_masked)
            byte = static_cast<char>(byte ^ kMask);
        // Opened ahead of the work under test, and unbuffered so that reads go straight into
        // m_listing. A buffer allocated during the search could land on freed memory and overwrite
        // the very bytes looked for.
        m_maps.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    // Reads the list of mappings into the buffer reserved by the constructor, then searches the
    // accepted ranges. The file is not rewound, so an object serves for one call.
    int copies()
    {
        qint64 size = 0;
        // One read may return only part of the listing, so reading goes on until it yields nothing
        // or the buffer is full. An error, -1, is raised to 0 and ends the loop without lowering
        // the size.
        for (qint64 got = 1; got > 0 && size < m_listing.size(); size += got)
            got = std::max<qint64>(0, m_maps.read(m_listing.data() + size, m_listing.size() - size));
        // When the listing fills all 1048576 bytes, the terminator replaces the last one, at index
        // 1048575, instead of landing past the end.
        m_listing[std::min<qint64>(size, m_listing.size() - 1)] = '\0';

        int found = 0;
        for (const char* line = m_listing.constData(); *line; line = std::strchr(line, '\n') + 1) {
            uintptr_t begin = 0;
            uintptr_t end = 0;
            char access[5] = {};
            int pathAt = 0;
            // The three counted conversions are the two bounds and the access string; suppressed
            // fields and %n do not add to the result of sscanf.
            if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s %*s %*s %*s %n", &begin, &end, access,
                            &pathAt)
                    >= 3
                && std::strcmp(access, "rw-p") == 0 && isHeap(line + pathAt))
                found += copiesIn(reinterpret_cast<const uint8_t*>(begin),
                                  reinterpret_cast<const uint8_t*>(end));
            // A listing cut off by the end of the buffer has no final newline, and the loop's step
            // would then add 1 to a null pointer.
            if (!std::strchr(line, '\n'))
                break;
        }
        return found;
    }

private:
    static constexpr uint8_t kMask = 0x5A;

    static bool isHeap(const char* path) { return *path == '\n' || std::strncmp(path, "[heap]", 6) == 0; }

    // Needs a secret of at least one byte. It advances by one byte after a match too, so
    // overlapping copies are counted separately.
    int copiesIn(const uint8_t* at, const uint8_t* end) const
    {
        const auto size = static_cast<size_t>(m_masked.size());
        // Only this single byte is ever unmasked, because memchr needs the plain value.
        const auto first = static_cast<uint8_t>(m_masked[0] ^ kMask);
        int found = 0;
        for (; end - at >= static_cast<ptrdiff_t>(size); ++at) {
            at = static_cast<const uint8_t*>(std::memchr(at, first, static_cast<size_t>(end - at)));
            // The match may lie so near the end that a whole secret no longer fits; comparing
            // further would read outside the mapping.
            if (!at || static_cast<size_t>(end - at) < size)
                break;
            size_t same = 1;
            // Masks each byte of memory instead of unmasking the secret, so the comparison puts no
            // plain copy anywhere. It starts at 1, as memchr has already matched the first byte.
            while (same < size && (at[same] ^ kMask) == static_cast<uint8_t>(m_masked[same]))
                ++same;
            found += same == size;
        }
        return found;
    }

    QByteArray m_masked;
    QFile m_maps;
    QByteArray m_listing;
};

// Puts the states into one string, so that a failed comparison shows all of them at once. The
// states appear as the numbers of their enumerators.
QString stateOf(AuthProtocol& protocol)
{
    return QString::asprintf("init %d, binding %d, password %d, version %d",
                             int(protocol.initChannel().state()), int(protocol.bindingStore().state()),
                             int(protocol.devicePasswordExchange().state()), protocol.protocolVersion());
}

} // namespace

TEST(AuthProtocol, ReproducesEverySessionOfTheIndependentImplementation)
{
    const QStringList names = vectorFile("secure_channel.json").value("sessions").toObject().keys();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        VectorSession session(name);
        for (const QJsonValue step : session.steps()) {
            const QJsonObject request = step["request"].toObject();
            SCOPED_TRACE((name + ' ' + request["tag"].toString()).toStdString());
            // Stops at the first differing request, since the steps after it would fail only as a
            // consequence.
            ASSERT_EQ(sha256(session.makeRequest(request)), fromHex(request["frame_sha256"]));
            session.readReply(step["reply"]["tag"].toString(),
                              VectorSession::frameOf(step["reply"].toObject()));
        }

        if (const QJsonValue registration = session.values()["registration"]; registration.isObject()) {
            HostBindingStore& store = session.protocol().bindingStore();
            // Reloading first makes the comparison cover what was stored, not just what the
            // exchange left in memory.
            store.reload();
            EXPECT_EQ(store.bindingKey(), safe_bytes(fromHex(registration["binding_key"])));
            EXPECT_EQ(store.stickPoint().encode(), fromHex(registration["stick_p256_point"]));
        }
        const qint64 throttle = session.values()["throttle_seconds"].toInteger();
        // The recorded value is a duration, the protocol's a point in time: 30 seconds at time
        // 1000 become 1030. No lockout stays 0 and does not become the current time.
        EXPECT_EQ(session.protocol().devicePasswordExchange().passwordThrottle(),
                  uint64_t(throttle ? session.now() + throttle : 0));
    }
}

TEST(AuthProtocol, RefusesBadRepliesAndResetsWhatTheyWereBuilding)
{
    const QString idle = "init 0, binding 0, password 1, version -1";
    const QString confirmed = "init 3, binding 0, password 1, version -1";
    const QString unregistered = "init 3, binding 1, password 1, version -1";
    // The tag names the reply to spoil; the state is the one expected afterwards. An empty error
    // means that the reply is accepted, as in one TARNPWD6 case. Salt lengths 33 and 4294967295
    // must fail alike, so that a huge length cannot pass by wrapping round.
    const struct {
        QString session;
        QString tag;
        Spoiler spoil;
        std::string error;
        QString state;
    } cases[] = {
        {"by_seed", "TARNRPL2", frameCutTo(27), "invalid input", idle},
        {"by_seed", "TARNRPL2", frameCutTo(4095), "security", idle},
        {"by_seed", "TARNRPL2", plaintextChanged([](bytes& text) { text.resize(11); }), "invalid input",
         idle},
        {"by_seed", "TARNREC2", flippedBit(), "security", idle},
        {"by_seed", "TARNREC2", wrongMac(), "security", idle},
        {"by_seed", "TARNREC2", oneByteShort(), "invalid input", idle},
        {"by_seed", "TARNREC2", pointOffCurve(), kOffCurve, idle},
        {"by_seed", "TARNREC2", fieldSet(kFirstField, {0x02}), "invalid point format", idle},
        {"by_seed", "TARNREC4", wrongMac(), "security", idle},
        {"by_seed", "TARNSTA2", counterMovedBy(-2), "security", confirmed}, // a replay
        {"by_seed", "TARNSTA2", counterMovedBy(-1), "security", confirmed}, // our own request's counter
        {"by_seed", "TARNSTA2", fieldSet(0, toBytes("TARNSTAT")), "invalid input", confirmed},
        {"by_seed", "TARNSTA2", oneByteShort(), "invalid input", confirmed},
        {"by_seed", "TARNADD2", wrongMac(), "security", unregistered},
        {"by_seed", "TARNADD2", pointOffCurve(), kOffCurve, unregistered},
        {"unlock_v2", "TARNPWD2", fieldSet(kFirstField, {4}), "invalid password type", idle},
        {"unlock_v2", "TARNPWD2", fieldSet(kSaltLength, u32LeBytes(33)), "eof", idle},
        {"unlock_v2", "TARNPWD2", fieldSet(kSaltLength, u32LeBytes(0xFFFFFFFF)), "eof", idle},
        {"unlock_v2", "TARNPWD2", wrongMac(), "security", idle},
        {"unlock_v2", "TARNPWE4", pointOffCurve(), kOffCurve, idle},
        {"unlock_v2", "TARNPWE4", oneByteShort(), "eof", idle},
        {"unlock_v1", "TARNPWD6", flippedBit(), "security", idle},
        {"unlock_v1", "TARNPWD6", fieldSet(kFirstField, bytes(32)), "",
         "init 0, binding 0, password 0, version 1"},
        {"unlock_v1", "TARNSUB2", wrongMac(), "security", "init 0, binding 0, password 6, version 1"},
    };
    for (const auto& [name, tag, spoil, error, state] : cases) {
        // A new session for each case keeps the damage of one from reaching the next.
        VectorSession session(name);
        const bytes frame = spoil(session, session.playUpTo(tag));
        SCOPED_TRACE(tag.toStdString() + ": " + error);
        EXPECT_EQ(failureOf([&] { session.readReply(tag, frame); }), error);
        EXPECT_EQ(stateOf(session.protocol()), state);
        // Whatever was reset, the counter must be left odd.
        EXPECT_EQ(session.protocol().messageCounter() % 2, 1U);
    }
}

TEST(AuthProtocol, BuildsNoRequestWithoutItsKeys)
{
    VectorSession session("by_seed");
    AuthProtocol& protocol = session.protocol();
    // Confirms the channel but leaves its next reply unread, so there are keys for the reset
    // request to drop.
    session.playUpTo("TARNSTA2");
    protocol.makeChannelResetRequest();

    // They all run on one protocol object, so a refused request must not leave behind anything
    // that lets a later one through.
    const std::function<void()> requests[] = {
        [&] { protocol.makeStateRequest(); },    [&] { protocol.makeClearRequest(); },
        [&] { protocol.makeBootRequest(true); }, [&] { protocol.makeBootRequest(false); },
        [&] { protocol.makePasswordQuery(2); },  [&] { protocol.makePasswordShare(); },
        [&] { protocol.makeSubKey(); },          [&] { protocol.makeBindQuery(); },
        [&] { protocol.makeInitAuthConfirm(); }, [&] { protocol.makeHostAuthRequest(); },
    };
    for (const auto& request : requests)
        EXPECT_EQ(failureOf(request), "invalid state");
}

TEST(AuthProtocol, KeepsTheOldBindingWhenARegistrationCannotBeMade)
{
    VectorSession session("by_seed");
    AuthProtocol& protocol = session.protocol();
    // Completes a registration first, so that there is an old binding to lose.
    session.readReply("TARNADD2", VectorSession::frameOf(session.playUpTo("TARNADD2")));

    EXPECT_EQ(failureOf([&] { protocol.makeAddHostRequest(false, {}); }), "invalid state");
    // One byte above the limit; the last line of the test shows that 3891 bytes still fit into a
    // message of the fixed size.
    EXPECT_EQ(failureOf([&] { protocol.makeAddHostRequest(true, bytes(3892)); }), "too long");
    protocol.bindingStore().reload();
    EXPECT_TRUE(protocol.bindingStore().isBound());

    EXPECT_EQ(protocol.makeAddHostRequest(true, bytes(3891)).size(), kSealedMessageSize);
}

TEST(AuthProtocol, LeavesNoCopyOfTheSticksRandomOnceTheBindingKeyIsMade)
{
    VectorSession session("by_seed");
    const QJsonObject reply = session.playUpTo("TARNADD2");
    // Built before the reply is read, so that its own allocations cannot cover a buffer freed
    // during that work.
    HeapSearch search(session.values()["registration"]["stick_random"]);

    session.readReply("TARNADD2", VectorSession::frameOf(reply));
    // Without a finished binding, finding no copies would prove nothing, as the random might never
    // have been decrypted.
    ASSERT_TRUE(session.protocol().bindingStore().isBound());
    EXPECT_EQ(search.copies(), 0);
}

TEST(AuthProtocol, DeletingTheHostKeyAlsoClosesTheChannel)
{
    VectorSession session("by_seed");
    AuthProtocol& protocol = session.protocol();
    session.readReply("TARNADD2", VectorSession::frameOf(session.playUpTo("TARNADD2")));
    // Shows that the channel was open, so that None below can only come from the deletion.
    ASSERT_EQ(protocol.activeChannel(), AuthProtocol::ActiveChannel::Init);

    protocol.deleteHostKey();
    protocol.bindingStore().reload();
    EXPECT_FALSE(protocol.bindingStore().isBound());
    EXPECT_EQ(protocol.activeChannel(), AuthProtocol::ActiveChannel::None);
}

TEST(AuthProtocol, AnEndlessLockoutDoesNotWrapIntoThePast)
{
    constexpr uint64_t kForever = std::numeric_limits<uint64_t>::max();
    VectorSession session("unlock_v2");
    // The lockout is sent as seconds from now. Added to a clock at 1000, the largest 64-bit value
    // would wrap to 999, long past; the sum must stay at the maximum instead.
    session.readReply("TARNPWD2",
                      fieldSet(kThrottle, u64LeBytes(kForever))(session, session.playUpTo("TARNPWD2")));
    EXPECT_EQ(session.protocol().devicePasswordExchange().passwordThrottle(), kForever);
}
