/*
 * Drives AuthFlow against simulated sticks through binding, authentication, unlocking and factory
 * reset. A Host opens a connection, scripts the user's answers and gathers the flow's signals as
 * short words. The tests compare those words, the prompts in user->seen and the tags of the
 * messages that the stick received. Lost and damaged replies are set up with spoilReply, which
 * counts messages, so its numbers depend on the exact order in which the flow sends them and must
 * be recounted when that order changes.
 */
#include "device/security/auth_flow.h"

#include "core/config_manager.h"
#include "core/paths.h"
#include "device/link/control_handlers.h"
#include "device/security/host_binding_store.h"
#include "support/security/scripted_prompts.h"
#include "support/security/stick_security.h"
#include "support/stick/open_channel.h"
#include "support/support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Has the form of a product key, so it is refused as wrong; an empty entry gets a different
// notice.
const QString kWrongKey = "00112233445566778899aabbccddeeff";
// Says that the product key is wrong and asks for another try.
const QString kWrongKeyNotice = "产品密钥错误，请重试";
// Says that communication with the device failed and that it should be plugged in again.
const QString kUnreachableNotice = "设备通信失败，请重新插入设备后再试";
constexpr int kSecureMessageCode = 15;
/// scrypt's N: 64 MiB of table, a fraction of a second.
constexpr int kCostlyHash = 1 << 16;
/// 4 GiB of table, which this host will not give.
constexpr int kUnaffordableHash = 1 << 22;

/// One connection of a stick: its flow on a thread of its own, and what the flow has signalled.
class Host : public QObject {
public:
    explicit Host(const SimulatedStick& stick)
        : Host(stick.open())
    {
    }

    // Shares a connection that is already open, which a running stick needs because its command
    // channel uses the same UsbIo.
    explicit Host(const QSharedPointer<UsbIo>& usbIo)
        : config(usbIo->serial())
        , flow(QSharedPointer<AuthFlow>::create(usbIo, &config, user))
    {
        // From here on, slots invoked through the event system run on m_thread, while direct calls
        // such as startAuthFlow still run on the caller's thread.
        flow->moveToThread(&m_thread);
        m_thread.start();
        // The context object is this Host, which stays on the test's thread. The lambdas therefore
        // run there and signalled needs no lock, but a signal from the other thread arrives only
        // when the test's event loop turns.
        connect(flow.get(), &AuthFlow::signalHostBindComplete, this, [this] { signalled += "bound"; });
        connect(flow.get(), &AuthFlow::signalStartDeviceBoot, this, [this] { signalled += "boot"; });
        connect(flow.get(), &AuthFlow::isWrongPassword, this, [this] { signalled += "wrong"; });
        connect(flow.get(), &AuthFlow::passwordCostRefused, this, [this] { signalled += "too costly"; });
        connect(flow.get(), &AuthFlow::passwordUnanswered, this, [this] { signalled += "unanswered"; });
        connect(flow.get(), &AuthFlow::factoryResetSettled, this,
                [this](bool erased) { signalled += erased ? "erased" : "not erased"; });
        connect(flow.get(), &AuthFlow::displayAuthPage, this, [this](PasswordType type, uint64_t throttle) {
            signalled += "page";
            passwordType = type;
            lockedUntil = throttle;
        });
    }

    ~Host() override { letGo(); }

    // May be called twice: a test calls it in the middle of a prompt and the destructor calls it
    // again, when flow is null and the thread has already ended. The thread is joined before the
    // flow is released, so no slot of the flow can still be running on it.
    void letGo()
    {
        if (flow)
            emit flow->signalDelete();
        m_thread.quit();
        m_thread.wait();
        flow.reset();
    }

    void submit(const QString& password)
    {
        // The flow lives on another thread, so the call is queued and returns at once. The slot is
        // looked up by name at run time: after a rename this would still compile, and the password
        // would simply get no answer.
        QMetaObject::invokeMethod(flow.get(), "enterComplete",
                                  Q_ARG(safe_bytes, safe_bytes(asBytes(password.toUtf8()))));
    }

    /// As the unlock page does it. Returns the answer: "boot", "wrong", "page" or "too costly".
    QString enter(const QString& password)
    {
        // Signals of earlier steps are dropped, so that the first word to arrive is the answer to
        // this password.
        signalled.clear();
        submit(password);
        EXPECT_TRUE(waitUntil([this] { return !signalled.isEmpty(); }));
        // Gives an empty string when nothing arrived in time, where an index would be out of
        // range.
        return signalled.value(0);
    }

    // Members are built in the order of declaration. The flow takes a pointer to config and a
    // share of user, so both must stand before it.
    ConfigManager config;
    std::shared_ptr<ScriptedPrompts> user = std::make_shared<ScriptedPrompts>();
    QSharedPointer<AuthFlow> flow;
    QStringList signalled;
    // Stays None until the flow asks for the password page, which lets a test see that no page was
    // shown.
    PasswordType passwordType = PasswordType::None;
    // Seconds since the epoch, as the lockout test compares it with the current time.
    uint64_t lockedUntil = 0;

private:
    // A QThread must not be destroyed while it runs; letGo has stopped it by the time the members
    // go.
    QThread m_thread;
};

// Waits, because the stick changes its mode some time after the flow has reported the boot.
bool comesUp(const SimulatedStick& stick)
{
    return waitUntil([&] { return stick.mode() == "os"; });
}

// Reads the store afresh by serial instead of asking the flow, so it also works after the Host has
// let go of its flow.
bool hasBinding(const SimulatedStick& stick)
{
    return HostBindingStore(stick.serial()).isBound();
}

// Matches the serial anywhere in the file name, so a key file left without its binding is found
// too.
QStringList hostKeyFiles(const SimulatedStick& stick)
{
    return QDir(QDir(dataRootDir()).filePath("keys")).entryList({"*" + stick.serial() + "*"}, QDir::Files);
}

// Joins the tags of the secure messages in the order of their arrival, without their first four
// characters. The tests compare this text whole, by its end or by its start.
QString received(const SimulatedStick& stick)
{
    QStringList tags;
    for (const QJsonObject& event : stick.events("secure"))
        tags += event["tag"].toString().mid(4);
    return tags.join(' ');
}

// Lets skip secure messages pass, counted from this call, and then spoils the reply to the next
// one, or to as many as count in how says. For a bound stick, skip 4 passes RPLG, HSTA, HST3 and
// RTC1 and hits STAT. The object is taken by value, so the callers' tables stay as they are.
void spoilReply(const SimulatedStick& stick, int skip, QJsonObject how)
{
    how["code"] = kSecureMessageCode;
    how["skip"] = skip;
    stick.fault(how);
}

} // namespace

TEST(AuthFlow, BindsANewStickByItsProductKeyAndBootsIt)
{
    const SimulatedStick stick;
    Host host(stick);
    host.user->productKeys = {productKeyOf(stick)};
    host.user->names = {"Desk"};

    EXPECT_FALSE(host.flow->checkBound());
    ASSERT_TRUE(host.flow->startAuthFlow());

    EXPECT_THAT(host.user->seen, ElementsAre("key", "name"));
    EXPECT_THAT(host.signalled, ElementsAre("bound", "boot"));
    EXPECT_EQ(host.flow->deviceState(), StickStateNew);
    EXPECT_EQ(host.config.getDeviceName(), "Desk");
    // Eight messages come before ADD1, the same number as in the tests that skip checkBound, so
    // the earlier call adds none. After ADD1 the flow starts over with RPLG and authenticates as a
    // bound host does.
    EXPECT_EQ(received(stick), "RPLG GLBA GLB3 RTC1 STAT RPLG RECA REC3 ADD1 RPLG HSTA HST3 RTC1 STAT BOOT");
    // The stick stores the name of this computer, while the name that the user typed for the stick
    // stays in the host's config.
    EXPECT_EQ(stick.control("security").value("hosts"), QJsonArray{QSysInfo::machineHostName()});
    EXPECT_NEAR(stick.events("clock").value(0).value("seconds").toDouble(),
                QDateTime::currentSecsSinceEpoch(), 120);
    EXPECT_TRUE(comesUp(stick));
}

TEST(AuthFlow, OffersAnotherEntryAfterAnUnusableKeyAndKeepsSecretsOutOfTheLog)
{
    // Made before the stick and the host, so that their lines are caught from the start.
    const LogCapture log;
    const SimulatedStick stick(QJsonObject{{"password", "hunter-two"}, {"passwordType", "text"}});
    Host host(stick);
    // The three entries take three different paths: a wrong key, an empty one that is answered
    // with a request for a valid key, and the right one.
    host.user->productKeys = {kWrongKey, "", productKeyOf(stick)};
    host.user->names = {"Desk"};

    ASSERT_TRUE(host.flow->startAuthFlow());
    EXPECT_THAT(host.user->seen,
                ElementsAre("key", kWrongKeyNotice, "key", "请输入有效的产品密钥", "key", "name"));
    EXPECT_EQ(host.enter("hunter-one"), "wrong");
    EXPECT_EQ(host.enter("hunter-two"), "boot");

    EXPECT_THAT(log.lines().filter("AuthFlow"), ElementsAre("AuthFlow: Init Auth fail: security",
                                                            "AuthFlow: PasswordAuth Fail: password mistach"));
    // "hunter" is common to both passwords, the right and the wrong one. Case is ignored because a
    // key could be written with digits of either case.
    for (const QString& secret : {QString("hunter"), kWrongKey, productKeyOf(stick)})
        EXPECT_FALSE(log.text().contains(secret, Qt::CaseInsensitive));
}

TEST(AuthFlow, BindsByTheAddKey)
{
    const SimulatedStick stick(QJsonObject{{"password", "2580"}, {"addKey", "012345"}});
    Host host(stick);
    host.user->addKeys = {"543210", "012345"};
    host.user->names = {"Desk"};

    ASSERT_TRUE(host.flow->startAuthFlow());
    EXPECT_THAT(host.user->seen, ElementsAre("add key", "add key again", "name"));
    // Binding by the add key does not unlock the stick: the page still asks for its password.
    EXPECT_THAT(host.signalled, ElementsAre("bound", "page"));
    EXPECT_EQ(host.enter("2580"), "boot");
}

TEST(AuthFlow, HashesTheAddKeyWhileTheWindowsGoOn)
{
    const SimulatedStick stick(
        QJsonObject{{"password", "2580"}, {"addKey", "012345"}, {"scryptN", kCostlyHash}});
    Host host(stick);
    host.user->addKeys = {"012345"};
    host.user->names = {"Desk"};
    // Each tick notes the last message so far. BNDA can be noted only if the event loop turns
    // between BNDA and BND3, which is when the key is hashed; the costly hash makes that gap long
    // enough for a timer of 1 ms.
    QStringList lastTagSeenByTheWindows;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &tick,
                     [&] { lastTagSeenByTheWindows += received(stick).section(' ', -1); });
    tick.start(1);

    ASSERT_TRUE(host.flow->startAuthFlow());
    EXPECT_TRUE(lastTagSeenByTheWindows.contains("BNDA"))
        << "the windows stood still while the key was hashed";
    EXPECT_TRUE(received(stick).contains("BNDA BND3 BND5 ADD1"));
}

TEST(AuthFlow, EndsQuietlyWhenTheStickIsPulledWhileTheAddKeyIsHashed)
{
    const SimulatedStick stick(
        QJsonObject{{"password", "2580"}, {"addKey", "012345"}, {"scryptN", kCostlyHash}});
    Host host(stick);
    host.user->addKeys = {"012345"};
    bool pulled = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        if (!pulled && received(stick).endsWith("BNDA")) {
            // Set before the calls below, so that a tick which fires during one of them does not
            // pull the stick again.
            pulled = true;
            EXPECT_FALSE(host.flow->startAuthFlow()) << "one conversation at a time";
            stick.pull();
            host.letGo();
        }
    });
    tick.start(1);

    EXPECT_FALSE(host.flow->startAuthFlow());
    EXPECT_TRUE(pulled);
    // No notice follows the prompt: a stick that was pulled on purpose needs no error message.
    EXPECT_THAT(host.user->seen, ElementsAre("add key"));
    EXPECT_FALSE(hasBinding(stick));
}

TEST(AuthFlow, StopsAskingForAnAddKeyThatExpiredOrWasWrongTooOften)
{
    // With 2 attempts allowed the stick lets the key expire after the second, and the notice says
    // to get a new one. With 99 allowed the host itself gives up after the fifth, and the notice
    // says that there were too many wrong entries.
    const std::tuple<int, int, QString> cases[]
        = {{2, 2, "添加密码已失效，请重新获取"}, {99, 5, "添加密码错误次数过多，设备绑定失败"}};
    for (const auto& [stickAllows, asked, notice] : cases) {
        const SimulatedStick stick(
            QJsonObject{{"password", "1"}, {"addKey", "123456"}, {"maxAttempts", stickAllows}});
        Host host(stick);
        // Ten entries are more than either limit, so the flow stops by its own rule and not for
        // want of answers.
        host.user->addKeys = QStringList(10, "000000");

        EXPECT_FALSE(host.flow->startAuthFlow());
        // The extra entry is the closing notice.
        EXPECT_EQ(host.user->seen.size(), asked + 1);
        EXPECT_EQ(host.user->seen.last(), notice);
        EXPECT_FALSE(hasBinding(stick));
    }
}

TEST(AuthFlow, RegistersAgainWhenTheReplyIsLost)
{
    const SimulatedStick stick;
    Host host(stick);
    host.user->productKeys = {productKeyOf(stick)};
    host.user->names = {"First", "Second"};
    // Message 8, counted from 0, is ADD1. Its lost reply leads to a notice and a new prompt for
    // the name, and the second name is the one that is kept.
    spoilReply(stick, 8, {{"fail", true}});

    ASSERT_TRUE(host.flow->startAuthFlow());
    EXPECT_THAT(host.user->seen, ElementsAre("key", "name", "设备绑定失败，请重试", "name"));
    EXPECT_EQ(host.config.getDeviceName(), "Second");
}

TEST(AuthFlow, LeavesNoKeyBehindWhenItGivesUpARegistration)
{
    constexpr int kAddReply = 8; // after RPLG GLBA GLB3 RTC1 STAT RPLG RECA REC3
    // The first case loses three registrations in a row, after which the flow gives up although
    // the user answered each time. In the second the user has no further name to give after one
    // loss, which ends the prompt as a cancel does.
    const std::pair<QStringList, int> cases[] = {{{"First", "Second", "Third"}, 3}, {{"First"}, 1}};
    for (const auto& [names, lost] : cases) {
        const SimulatedStick stick;
        Host host(stick);
        host.user->productKeys = {productKeyOf(stick)};
        host.user->names = names;
        spoilReply(stick, kAddReply, {{"fail", true}, {"count", lost}});

        EXPECT_FALSE(host.flow->startAuthFlow());
        EXPECT_EQ(received(stick).count("ADD1"), lost);
        EXPECT_FALSE(hasBinding(stick));
        // The key file is checked apart from the binding, since it could stay on the disk without
        // one.
        EXPECT_THAT(hostKeyFiles(stick), IsEmpty()) << lost << " lost";
    }
}

TEST(AuthFlow, AuthenticatesWithoutPromptsAfterBothSidesRestarted)
{
    // Outlives the block below, whose end destroys the first host and stick. The second stick
    // starts from the same folder, so it remembers this host while the host finds its binding on
    // the disk.
    QString stateFolder;
    {
        const SimulatedStick stick;
        stateFolder = stick.stateFolder();
        Host host(stick);
        host.user->productKeys = {productKeyOf(stick)};
        host.user->names = {"Desk"};
        ASSERT_TRUE(host.flow->startAuthFlow());
    }
    const SimulatedStick stick({}, stateFolder);
    Host host(stick);

    EXPECT_TRUE(host.flow->checkBound());
    EXPECT_TRUE(host.flow->startAuthFlow());
    EXPECT_THAT(host.user->seen, IsEmpty());
    EXPECT_TRUE(comesUp(stick));
}

TEST(AuthFlow, AuthenticatesOnceWhenTheUserEnters)
{
    const SimulatedStick stick(QJsonObject{{"password", "2580"}});
    bindToThisHost(stick);
    Host host(stick);

    EXPECT_TRUE(host.flow->checkBound());
    ASSERT_TRUE(host.flow->startAuthFlow());
    // Two calls, one handshake: startAuthFlow goes on from what checkBound has already
    // established.
    EXPECT_EQ(received(stick), "RPLG HSTA HST3 RTC1 STAT APV1 PWDA");
    EXPECT_EQ(host.enter("2580"), "boot");
}

TEST(AuthFlow, UnlocksWithEveryKindOfPasswordInEveryVersion)
{
    // Version 1 uses PWD3 and PWD5, the later ones PWE3 and PWE5. The PIN keeps its leading zeros,
    // and the text has characters beyond ASCII, which submit sends as UTF-8.
    const std::tuple<int, QString, PasswordType, QString, QString> cases[] = {
        {1, "pin", PasswordType::Pin, "0042", "PWDA PWD3 PWD5 SUBK BOOT"},
        {2, "text", PasswordType::Text, "pässwörd 密码", "PWDA PWE3 PWE5 SUBK BOOT"},
        {7, "pattern", PasswordType::Pattern, "14789", "PWDA PWE3 PWE5 SUBK BOOT"},
    };
    for (const auto& [version, typeName, type, password, messages] : cases) {
        const SimulatedStick stick(
            QJsonObject{{"passwordVersion", version}, {"passwordType", typeName}, {"password", password}});
        bindToThisHost(stick);
        Host host(stick);

        ASSERT_TRUE(host.flow->startAuthFlow());
        EXPECT_EQ(host.passwordType, type);
        EXPECT_EQ(host.enter(password), "boot");
        // PWDA appears twice in a row: the first belongs to showing the page, the second begins
        // the attempt.
        EXPECT_EQ(received(stick), "RPLG HSTA HST3 RTC1 STAT APV1 PWDA " + messages);
        EXPECT_TRUE(comesUp(stick));
    }
}

TEST(AuthFlow, AsksForTheVersionAgainAfterItsReplyWasLost)
{
    const SimulatedStick stick(QJsonObject{{"password", "2580"}});
    bindToThisHost(stick);
    Host host(stick);
    // All three requests for the version go unanswered, yet the page is still shown. The version
    // is asked for once more when the password is submitted, before the attempt begins.
    spoilReply(stick, 5, {{"fail", true}, {"count", 3}});

    ASSERT_TRUE(host.flow->startAuthFlow());
    EXPECT_EQ(host.enter("2580"), "boot");
    EXPECT_EQ(received(stick), "RPLG HSTA HST3 RTC1 STAT APV1 APV1 APV1 PWDA APV1 PWDA PWE3 PWE5 SUBK BOOT");
}

// Going on without the answer would act on the one before: a stick without a password would be asked
// for one, and a stick whose add key has expired for the key.
TEST(AuthFlow, AsksAgainForEachAnswerThatItActsOnWhenTheReplyIsLostOrSpoilt)
{
    const QJsonObject lost{{"fail", true}};
    const QJsonObject spoilt{{"corruptAt", 30}};
    const QJsonObject withPassword{{"password", "2580"}};
    struct Case {
        bool bound;
        QJsonObject stick;
        int reply; ///< counted from the first message
        QJsonObject how;
        QString messages;
        QStringList signalled;
    };
    // For a bound stick, reply 4 belongs to STAT, 5 to APV1 and 6 to PWDA. In the last case the
    // first add key is wrong, so reply 8 belongs to the STAT that follows BND5 and decides whether
    // the key may be asked for again.
    const Case cases[] = {
        {true, {}, 4, lost, "RPLG HSTA HST3 RTC1 STAT STAT BOOT", {"bound", "boot"}},
        {true, {}, 4, spoilt, "RPLG HSTA HST3 RTC1 STAT STAT BOOT", {"bound", "boot"}},
        {true, withPassword, 4, lost, "RPLG HSTA HST3 RTC1 STAT STAT APV1 PWDA", {"bound", "page"}},
        {true, withPassword, 5, lost, "RPLG HSTA HST3 RTC1 STAT APV1 APV1 PWDA", {"bound", "page"}},
        {true, withPassword, 6, spoilt, "RPLG HSTA HST3 RTC1 STAT APV1 PWDA PWDA", {"bound", "page"}},
        {false, {}, 4, lost, "RPLG GLBA GLB3 RTC1 STAT STAT RPLG RECA REC3 ADD1", {"bound", "boot"}},
        {false,
         {{"password", "2580"}, {"addKey", "012345"}},
         8,
         lost,
         "RPLG GLBA GLB3 RTC1 STAT BNDA BND3 BND5 STAT STAT BNDA",
         {"bound", "page"}},
    };
    for (const auto& [bound, settings, reply, how, messages, signalled] : cases) {
        const SimulatedStick stick(settings);
        if (bound)
            bindToThisHost(stick);
        Host host(stick);
        host.user->productKeys = {productKeyOf(stick)};
        host.user->addKeys = {"543210", "012345"};
        host.user->names = {"Desk"};
        spoilReply(stick, reply, how);

        EXPECT_TRUE(host.flow->startAuthFlow()) << qPrintable(messages);
        // The signals may still be on their way when startAuthFlow returns, so the test waits for
        // their number before it compares them.
        EXPECT_TRUE(waitUntil([&] { return host.signalled.size() == signalled.size(); }));
        EXPECT_EQ(host.signalled, signalled);
        // Compares the beginning only, because more messages may follow those that the case is
        // about.
        EXPECT_TRUE(received(stick).startsWith(messages)) << qPrintable(received(stick));
        EXPECT_EQ(host.passwordType, settings.contains("password") ? PasswordType::Pin : PasswordType::None);
    }

    // Only when no ask is answered does the step fail, and then the user is asked nothing.
    const SimulatedStick silent;
    bindToThisHost(silent);
    Host host(silent);
    // Three lost replies use up the three asks. The single loss in the cases above was made good
    // by the second ask.
    spoilReply(silent, 4, {{"fail", true}, {"count", 3}});
    EXPECT_FALSE(host.flow->startAuthFlow());
    EXPECT_EQ(received(silent), "RPLG HSTA HST3 RTC1 STAT STAT STAT");
    EXPECT_THAT(host.user->seen, ElementsAre(kUnreachableNotice));
    EXPECT_THAT(host.signalled, IsEmpty());

    const SimulatedStick changed(withPassword);
    bindToThisHost(changed);
    Host again(changed);
    ASSERT_TRUE(again.flow->startAuthFlow());
    // Changed after the first run, so the kind of password that the flow remembers is now out of
    // date.
    changed.set("passwordType", "text");
    spoilReply(changed, 5, {{"fail", true}, {"count", 3}}); // after RPLG HSTA HST3 RTC1 STAT
    // Drops the first run's "page", so that the check below shows that the second run did not open
    // one.
    again.signalled.clear();
    EXPECT_FALSE(again.flow->startAuthFlow()) << "the page would ask for the kind of password from before";
    EXPECT_TRUE(received(changed).endsWith("STAT PWDA PWDA PWDA"));
    EXPECT_THAT(again.user->seen, ElementsAre(kUnreachableNotice));
    EXPECT_THAT(again.signalled, ElementsAre("bound"));

    const SimulatedStick resetting(withPassword);
    Host resetter(resetting);
    resetter.user->productKeys = {productKeyOf(resetting)};
    spoilReply(resetting, 4, lost); // after RPLG, RECA, REC3 and CLER
    EXPECT_EQ(resetter.flow->doFactoryReset(), AuthFlow::ResetDone);
    EXPECT_TRUE(received(resetting).endsWith("CLER STAT STAT"));
}

TEST(AuthFlow, SaysThatTheStickDidNotAnswerRatherThanThatThePasswordIsWrong)
{
    // Counted from the first message: every reply to the attempt's PWDA, or the reply to the password
    // share or to the sub-key is lost.
    for (const auto& [lost, count] : {std::pair{7, 3}, {8, 1}, {10, 1}}) {
        const SimulatedStick stick(QJsonObject{{"password", "2580"}});
        bindToThisHost(stick);
        Host host(stick);
        // The opening takes messages 0 to 6, so the attempt starts at 7 with PWDA, followed by
        // PWE3 at 8, PWE5 at 9 and SUBK at 10.
        spoilReply(stick, lost, {{"fail", true}, {"count", count}});

        ASSERT_TRUE(host.flow->startAuthFlow());
        EXPECT_EQ(host.enter("2580"), "unanswered") << lost;
        // The same host tries again without reconnecting: a lost reply ends the attempt but not
        // the session.
        EXPECT_EQ(host.enter("2580"), "boot") << lost;
    }
}

TEST(AuthFlow, BeginsEachAttemptWithTheSticksPresentLockoutWhenThePasswordIsSubmitted)
{
    const SimulatedStick stick(
        QJsonObject{{"password", "2580"}, {"maxAttempts", 2}, {"lockoutSeconds", 1000}});
    bindToThisHost(stick);
    Host host(stick);
    ASSERT_TRUE(host.flow->startAuthFlow());
    // Marks the end of the opening messages, so that what the attempts add can be cut out; the
    // rest then begins with a blank.
    const qsizetype opening = received(stick).size();

    EXPECT_EQ(host.enter("1111"), "wrong");
    EXPECT_EQ(host.enter("2222"), "wrong");
    EXPECT_EQ(received(stick).mid(opening), " PWDA PWE3 PWE5 PWDA PWE3 PWE5") << "nothing between attempts";

    EXPECT_EQ(host.enter("2580"), "page") << "the stick has locked itself since";
    // The lockout arrives as a point in time, 1000 seconds from now. The margin allows for a slow
    // run.
    EXPECT_NEAR(host.lockedUntil, QDateTime::currentSecsSinceEpoch() + 1000, 120);
    EXPECT_TRUE(received(stick).endsWith("PWE5 PWDA")) << "no exchange while the stick refuses one";

    stick.control("end-lockout");
    EXPECT_EQ(host.enter("2580"), "boot");
    // The first PWDA is from the attempt that was refused, the second from the one that went
    // through.
    EXPECT_TRUE(received(stick).endsWith("PWE5 PWDA PWDA PWE3 PWE5 SUBK BOOT"));
}

TEST(AuthFlow, SaysWhenTheStickAsksForAHashThatThisComputerWillNotCompute)
{
    const SimulatedStick locked(QJsonObject{{"password", "2580"}, {"scryptN", kUnaffordableHash}});
    bindToThisHost(locked);
    Host atOpening(locked);
    // Still true, because the stick has accepted this host; that it cannot be unlocked here is
    // told by the signal.
    EXPECT_TRUE(atOpening.flow->startAuthFlow());
    ASSERT_TRUE(waitUntil([&] { return !atOpening.signalled.isEmpty(); }));
    EXPECT_THAT(atOpening.signalled, ElementsAre("bound", "too costly")) << "no password is asked for";

    const SimulatedStick raised(QJsonObject{{"password", "2580"}});
    bindToThisHost(raised);
    Host atAttempt(raised);
    ASSERT_TRUE(atAttempt.flow->startAuthFlow());
    // Raised after the page was shown, so the limit has to be checked again with the answer that
    // begins the attempt.
    raised.set("scryptN", kUnaffordableHash);
    EXPECT_EQ(atAttempt.enter("2580"), "too costly");
    // No PWE3 follows: the attempt ends before anything made from the password is sent.
    EXPECT_TRUE(received(raised).endsWith("APV1 PWDA PWDA"));

    const SimulatedStick toAdd(QJsonObject{{"addKey", "012345"}, {"scryptN", kUnaffordableHash}});
    Host adding(toAdd);
    adding.user->addKeys = {"012345"};
    EXPECT_FALSE(adding.flow->startAuthFlow());
    EXPECT_THAT(
        adding.user->seen,
        ElementsAre("add key", "设备要求的添加密码校验运算量超出了本机的限制，无法在这台电脑上添加此设备"));
    EXPECT_TRUE(received(toAdd).endsWith("BNDA"));
    EXPECT_FALSE(hasBinding(toAdd));
}

TEST(AuthFlow, KeepsTheBindingWhicheverReplyIsLostOrDamaged)
{
    const SimulatedStick stick(QJsonObject{{"password", "2580"}});
    bindToThisHost(stick);
    Host host(stick);

    // Three kinds of damage meet the replies to RPLG, HSTA and HST3 in turn. None of them proves
    // that the stick has forgotten this host, so checkBound must still say that it is bound.
    for (const QJsonObject& how : {QJsonObject{{"fail", true}}, {{"corruptAt", 24}}, {{"resizeTo", 20}}}) {
        for (int reply = 0; reply < 3; ++reply) {
            spoilReply(stick, reply, how);
            EXPECT_TRUE(host.flow->checkBound());
            // Set again because checkBound has used up the first fault.
            spoilReply(stick, reply, how);
            EXPECT_FALSE(host.flow->startAuthFlow());
            // Empties the list while reading it, so that the next round starts without this
            // notice.
            EXPECT_THAT(std::exchange(host.user->seen, {}), ElementsAre(kUnreachableNotice));
        }
    }
    ASSERT_TRUE(host.flow->startAuthFlow());
    EXPECT_EQ(host.enter("2580"), "boot");
}

TEST(AuthFlow, OffersToBindAgainWhenTheStickHasForgottenThisHost)
{
    const SimulatedStick stick;
    bindToThisHost(stick);
    stick.control("forget-hosts");
    Host host(stick);

    EXPECT_FALSE(host.flow->checkBound());
    // No product key is scripted yet, so the offer to bind again ends without an answer.
    EXPECT_FALSE(host.flow->startAuthFlow());
    EXPECT_TRUE(hasBinding(stick)) << "a stick that merely claims the serial must not cost the binding";

    host.user->productKeys = {productKeyOf(stick)};
    host.user->names = {"Desk"};
    EXPECT_TRUE(host.flow->startAuthFlow());
    EXPECT_TRUE(host.flow->isBound());
}

TEST(AuthFlow, AsksNoPasswordForAStickThatCannotProveItself)
{
    const SimulatedStick stick(QJsonObject{{"password", "2580"}, {"forgeSignature", true}});
    bindToThisHost(stick);
    Host host(stick);

    EXPECT_FALSE(host.flow->startAuthFlow());
    EXPECT_THAT(host.signalled, IsEmpty());
    // The flow stops at the reply to HST3: it sends neither the time nor any request that concerns
    // the password.
    EXPECT_EQ(received(stick), "RPLG HSTA HST3");
}

TEST(AuthFlow, ResetsToFactoryStateOnlyWithTheProductKey)
{
    const SimulatedStick stick(QJsonObject{{"password", "2580"}});
    bindToThisHost(stick);
    Host host(stick);

    // One entry for two prompts: after the wrong key the user is asked again, has nothing to give,
    // and the reset counts as cancelled.
    host.user->productKeys = {kWrongKey};
    EXPECT_EQ(host.flow->doFactoryReset(), AuthFlow::ResetCancelled);
    EXPECT_THAT(host.user->seen, ElementsAre("reset key", kWrongKeyNotice, "reset key"));
    EXPECT_EQ(stick.control("security").value("state"), StickStateOwned);

    host.user->productKeys = {productKeyOf(stick)};
    EXPECT_EQ(host.flow->doFactoryReset(), AuthFlow::ResetDone);
    EXPECT_EQ(stick.control("security").value("state"), StickStateNew);
    EXPECT_EQ(stick.control("security").value("hosts"), QJsonArray());

    // The binding outlives the reset. Once it is deleted behind the flow's back, isBound must
    // notice without a new Host.
    deleteHostBinding(stick.serial());
    EXPECT_FALSE(host.flow->isBound());
}

TEST(AuthFlow, TellsAResetDoneOnlyWhenTheStickSaysThatItIsErasedAndPossiblyDoneWhenItFellSilent)
{
    constexpr int kClearReply = 3; // after RPLG, RECA and REC3
    struct Case {
        const char* what;
        QJsonObject settings;
        QJsonObject spoiled;
        int result;
        const char* asked;
    };
    // A lost answer to CLER does no harm as long as STAT then reports the erased state. If the
    // three asks for the state fail as well, the result stays open; a stick that answers that it
    // is still owned means failure.
    const Case cases[] = {
        {"still owned", {{"state", StickStateOwned}}, {}, AuthFlow::ResetFailed, "CLER STAT"},
        {"clear answer lost", {}, {{"fail", true}}, AuthFlow::ResetDone, "CLER STAT"},
        {"state lost",
         {},
         {{"fail", true}, {"count", 3}, {"skip", 1}},
         AuthFlow::ResetUnconfirmed,
         "CLER STAT STAT STAT"},
        {"state spoilt",
         {},
         {{"corruptAt", 30}, {"count", 3}, {"skip", 1}},
         AuthFlow::ResetUnconfirmed,
         "CLER STAT STAT STAT"},
        {"both lost", {}, {{"fail", true}, {"count", 4}}, AuthFlow::ResetUnconfirmed, "CLER STAT STAT STAT"},
    };
    for (const Case& each : cases) {
        const SimulatedStick stick(each.settings);
        bindToThisHost(stick);
        Host host(stick);
        host.user->productKeys = {productKeyOf(stick)};
        if (!each.spoiled.isEmpty()) {
            QJsonObject how = each.spoiled;
            // A skip in the case counts from the reply to CLER: 3 + 1 = 4 leaves that one intact
            // and hits the first STAT. With a skip of 3 and a count of 4, CLER and the three STAT
            // are lost.
            spoilReply(stick, kClearReply + how["skip"].toInt(), how);
        }
        EXPECT_EQ(host.flow->doFactoryReset(), each.result) << each.what;
        EXPECT_TRUE(received(stick).endsWith(each.asked)) << each.what << ": " << qPrintable(received(stick));
        // The mark is kept for the open result alone, since the other two need no settling later.
        EXPECT_EQ(host.config.isFactoryResetUnconfirmed(), each.result == AuthFlow::ResetUnconfirmed)
            << each.what;
        EXPECT_TRUE(hasBinding(stick)) << each.what << ": only the device manager forgets a reset stick";
    }
}

TEST(AuthFlow, TheNextContactSettlesAResetLeftUnconfirmed)
{
    const SimulatedStick erased;
    bindToThisHost(erased);
    {
        Host host(erased);
        host.user->productKeys = {productKeyOf(erased)};
        // The stick does carry out the reset; just the three replies about its state are lost.
        spoilReply(erased, 4, {{"fail", true}, {"count", 3}});
        ASSERT_EQ(host.flow->doFactoryReset(), AuthFlow::ResetUnconfirmed);
    }
    Host next(erased); // a new run, which reads the mark from the disk
    EXPECT_FALSE(next.flow->checkBound());
    EXPECT_TRUE(waitUntil([&] { return next.signalled.contains("erased"); }));
    // Here the binding and its key files go, because the stick's refusal of this host confirms
    // that the reset took place.
    EXPECT_FALSE(hasBinding(erased));
    EXPECT_THAT(hostKeyFiles(erased), IsEmpty());
    EXPECT_FALSE(next.config.isFactoryResetUnconfirmed());

    const SimulatedStick kept(QJsonObject{{"password", "2580"}});
    bindToThisHost(kept);
    Host host(kept);
    // Sets the mark without a reset, as if one had been left open. The stick still accepts this
    // host, which shows that its data is kept.
    host.config.setFactoryResetUnconfirmed(true);
    EXPECT_TRUE(host.flow->checkBound());
    EXPECT_TRUE(waitUntil([&] { return host.signalled.contains("not erased"); }));
    EXPECT_TRUE(hasBinding(kept));
    EXPECT_FALSE(host.config.isFactoryResetUnconfirmed());
}

TEST(AuthFlow, ABindingMadeAfterAnUnconfirmedResetLeavesNothingToSettle)
{
    const SimulatedStick stick;
    Host host(stick);
    host.user->productKeys = {productKeyOf(stick)};
    host.user->names = {"First"};
    // A mark left from before, on a host that has no binding yet. The new binding must clear it,
    // or the next successful contact would be read as the outcome of that old reset.
    host.config.setFactoryResetUnconfirmed(true);

    ASSERT_TRUE(host.flow->startAuthFlow());
    EXPECT_FALSE(host.config.isFactoryResetUnconfirmed())
        << "else its next acceptance would say the data is kept";
    EXPECT_TRUE(host.flow->checkBound());
}

TEST(AuthFlow, ResetsARunningStickOverTheCommandChannel)
{
    const SimulatedStick stick(QJsonObject{{"mode", "os"}, {"password", "2580"}});
    bindToThisHost(stick);
    OpenChannel channel(stick);
    SecurityProtocolHandler handler(channel.usbIo, channel.router);
    const auto exchange = [&handler](const bytes& request) { return handler.exchange(request); };
    Host host(channel.usbIo);
    host.user->productKeys = {productKeyOf(stick)};

    // An empty reply stands for a stick that cannot be reached. That is reported as a state of its
    // own and leaves the binding alone.
    EXPECT_FALSE(host.flow->osCheckBound([](const bytes&) { return bytes(); }));
    EXPECT_EQ(host.flow->deviceState(), StickStateUnreachable);
    EXPECT_TRUE(host.flow->isBound());

    EXPECT_TRUE(host.flow->osCheckBound(exchange));
    EXPECT_EQ(host.flow->osDoFactoryReset(exchange), AuthFlow::ResetFailed)
        << "not before the product key is proved";
    // Proves the product key within this conversation; the same reset request is refused before it
    // and accepted after it.
    EXPECT_TRUE(host.flow->osInitAuth(exchange, "SN1"));
    EXPECT_EQ(host.flow->osDoFactoryReset(exchange), AuthFlow::ResetDone);
    // The running stick has taken the request but not yet carried it out, hence pending instead of
    // new.
    EXPECT_EQ(host.flow->deviceState(), StickStateResetPending);
}

TEST(AuthFlow, StillUnlocksAfterAnAbandonedResetRanBesideTheUnlockPage)
{
    const SimulatedStick stick(QJsonObject{{"password", "2580"}});
    bindToThisHost(stick);
    Host host(stick);
    ASSERT_TRUE(host.flow->startAuthFlow());

    host.user->productKeys = {kWrongKey, kWrongKey};
    // Submits a wrong password whenever a prompt opens. Two wrong keys lead to three key prompts,
    // the last of which is cancelled, so "wrong" is awaited three times.
    host.user->whileOpen = [&](const QString&) { host.submit("1111"); };
    EXPECT_EQ(host.flow->doFactoryReset(), AuthFlow::ResetCancelled);
    ASSERT_TRUE(waitUntil([&] { return host.signalled.count("wrong") == 3; }));

    EXPECT_EQ(host.enter("2580"), "boot");
    // Messages of the reset and of the unlock attempts that got mixed up would have left errors at
    // the stick.
    EXPECT_THAT(stick.events("error"), IsEmpty());
}

TEST(AuthFlow, EndsQuietlyWhenTheStickIsPulledDuringAPrompt)
{
    for (const QString pulledAt : {"key", "name"}) {
        const SimulatedStick stick;
        Host host(stick);
        host.user->productKeys = {productKeyOf(stick)};
        host.user->names = {"Desk"};
        host.user->whileOpen = [&](const QString& prompt) {
            if (prompt != pulledAt)
                return;
            EXPECT_FALSE(host.flow->startAuthFlow()) << "one conversation with the user at a time";
            // Asks for the open prompt to be brought to the front, which the script records as
            // "raise"; "dismiss" follows when the flow goes away.
            emit host.flow->signalRaiseSeedWidget();
            // Queued while the conversation is still going on, so the flow has work waiting when
            // the stick is pulled.
            host.submit("waits for its turn");
            stick.pull();
            host.letGo();
        };

        EXPECT_FALSE(host.flow->startAuthFlow());
        EXPECT_TRUE(host.user->seen.join(' ').endsWith(pulledAt + " raise dismiss"));
        EXPECT_FALSE(hasBinding(stick));
    }
}

TEST(AuthFlow, ServesTwoSticksAtOnce)
{
    const SimulatedStick first(QJsonObject{{"password", "1111"}});
    const SimulatedStick second(QJsonObject{{"password", "2222"}});
    Host hosts[] = {Host(first), Host(second)};
    // The first entry is the other stick's key, which must be refused here.
    hosts[0].user->productKeys = {productKeyOf(second), productKeyOf(first)};
    hosts[1].user->productKeys = {productKeyOf(second)};
    hosts[0].user->names = hosts[1].user->names = {"Desk"};
    hosts[0].user->whileOpen = [&](const QString& prompt) {
        if (prompt == "name") {
            // Runs the second stick's whole flow while the first one's name prompt is open, so
            // state shared between the flows would upset one of them.
            EXPECT_TRUE(hosts[1].flow->startAuthFlow());
        }
    };

    EXPECT_TRUE(hosts[0].flow->startAuthFlow());
    EXPECT_TRUE(hosts[0].user->seen.contains(kWrongKeyNotice));

    hosts[0].submit("1111");
    hosts[1].submit("2222");
    EXPECT_TRUE(comesUp(first) && comesUp(second));
}

TEST(AuthFlow, NamesTheMissingProductSetting)
{
    const SimulatedStick stick;
    bindToThisHost(stick);
    Host host(stick);
    // The value is not usable, and the notice must name the setting so that the user can find it.
    // The binding itself does not depend on it, so checkBound still holds.
    writeFile(dataRootDir() + "/product.ini", "[security]\nchannelConstant=abc\n");

    EXPECT_TRUE(host.flow->checkBound());
    EXPECT_FALSE(host.flow->startAuthFlow());
    EXPECT_EQ(host.user->seen.filter("security/channelConstant").size(), 1);

    QFile::remove(dataRootDir() + "/product.ini");
    // Puts the proper settings back; the same Host must read them again when the flow is started
    // next.
    SimulatedStick::installProductSettings();
    EXPECT_TRUE(host.flow->startAuthFlow()) << "mending the file is enough, without a restart";
}
