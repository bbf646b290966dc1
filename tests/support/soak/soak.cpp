/*
 * Plays rounds of use and mishap against the running program with two simulated sticks. A first
 * round performs its plan and takes a census of threads and descriptors; a later one performs part
 * of a shuffled plan, strikes one drawn fault, lets everything come to rest and compares with that
 * census. A step or fault that throws ends its round, and the program is then killed and started
 * again, while other findings are only recorded. Either way the sticks are pulled and their jobs
 * finished before the ledger is audited.
 */
#include "support/soak/soak.h"

#include "core/paths.h"
#include "platform/process.h"
#include "support/files.h"
#include "support/login/fake_login_manager.h"
#include "support/soak/census.h"
#include "support/soak/ledger.h"
#include "support/soak/sound_server.h"
#include "support/soak/stick_user.h"
#include "support/wait.h"

#include <QDirIterator>
#include <QElapsedTimer>

#include <array>

namespace {

constexpr int kMaxSteps = 30; // the first eight lead to the two pictures
constexpr auto kMaxDelayOfFault = 400ms;
constexpr auto kMaxSleep = 500ms;
constexpr auto kMaxSilence = 3500ms; // beyond the time-out of a command
constexpr auto kRestLimit = 15s;

struct Action {
    const char* name;
    void (StickUser::*perform)();
};

struct Step {
    StickUser* user;
    Action action;
};

// Each row is done with both sticks. Its actions follow each other directly.

const QList<QList<Action>> kWayToThePicture{
    {{"plug", &StickUser::plug}},
    {{"enter", &StickUser::enter}},
    // A window that gets its picture comes to the front, and would take the rest of the other's password.
    {{"unlock", &StickUser::unlock}, {"watch", &StickUser::watch}},
};

// The second action of a two-action row closes the chooser that the first one opens, so no other
// step may come between them. A round can still be cut there, which leaves the chooser open when
// the fault strikes.
const QList<QList<Action>> kActivities{
    {{"touch", &StickUser::touch}},
    {{"toggle the sound", &StickUser::toggleSound}},
    {{"copy and paste", &StickUser::copyAndPaste}},
    {{"notify", &StickUser::notify}},
    {{"record", &StickUser::record}},
    {{"listen", &StickUser::listen}},
    {{"start the camera", &StickUser::startCamera}},
    {{"open the chat", &StickUser::openChat}},
    {{"back up", &StickUser::backUp}},
    {{"read a shared file", &StickUser::readSharedFile}},
    {{"transfer", &StickUser::transfer}, {"choose a folder", &StickUser::chooseFolder}},
    {{"give", &StickUser::give}, {"choose a file", &StickUser::chooseFile}},
    {{"transfer to a full disk", &StickUser::transferToFullDisk}},
};

void report(const QString& line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

void require(bool condition, const QString& breach)
{
    if (!condition)
        throw std::runtime_error(breach.toStdString());
}

class Soak {
public:
    Soak(quint32 seed, int firstRound)
        : m_seed(seed)
        , m_firstRound(firstRound)
    {
    }

    SoakResult run(int rounds);

private:
    struct Fault {
        const char* name;
        void (Soak::*strike)();
        int weight;
    };
    static const std::array<Fault, 6> kFaults;

    void bindSticks();
    void playRound();
    void playFirstRound();
    void playRandomRound();
    QList<Step> planRound();
    QList<QList<Step>> withBothSticks(const QList<QList<Action>>& rows) const;
    void perform(const QList<Step>& steps);
    const Fault& pickFault();

    void pullOne();
    void sleep();
    void silenceOne();
    void kill();
    void quit();
    void restartSoundServer();

    void expectUndisturbed(StickUser& user);
    void expectPicturesBack();
    void comeToRest();
    void countLeaks();
    void recover();
    void killProgram();
    void fail(const QString& failure);
    void pauseUpTo(std::chrono::milliseconds limit);

    const quint32 m_seed;
    const int m_firstRound;
    int m_round = 0; ///< The number of the round being played, which seeds it.
    SoakResult m_result;
    QString m_story; ///< How far the round has come.
    Census m_firstCensus;
    bool m_hasFirstCensus = false; ///< Until then, each round is a first one.
    QRandomGenerator m_random;
    // Declared before m_tarnix, because only programs that start after the ledger exists send it
    // their sanitizer reports. The sticks come later still, as their constructors already use the
    // ledger.
    Ledger m_ledger;
    FakeLoginManager m_computer;
    RunningTarnix m_tarnix;
    StickUser m_withPattern{"Pocket", "pattern", "14789", false, m_tarnix, m_ledger, m_random};
    StickUser m_withText{"Keyring", "text", "quiethorse7", true, m_tarnix, m_ledger, m_random};
    std::array<StickUser*, 2> m_users{}; ///< In the order of this round.
};

// The two that end the program are rarer, so that a leak has some rounds to show.
const std::array<Soak::Fault, 6> Soak::kFaults{{
    {"pull", &Soak::pullOne, 3},
    {"sleep", &Soak::sleep, 3},
    {"silence", &Soak::silenceOne, 3},
    {"restart the sound server", &Soak::restartSoundServer, 2},
    {"kill", &Soak::kill, 2},
    {"quit", &Soak::quit, 1},
}};

SoakResult Soak::run(int rounds)
{
    bindSticks();
    while (m_result.rounds < rounds) {
        // With a first round of 5 and three rounds to play, the numbers are 5, 6 and 7.
        m_round = m_firstRound + m_result.rounds++;
        playRound();
    }
    m_story = "the last quit";
    if (!m_tarnix.quit())
        fail("Tarnix did not quit cleanly");
    // The exit itself can still change files and settings or produce sanitizer reports, which no
    // round's audit has seen.
    for (const QString& breach : m_ledger.audit())
        fail(breach);
    return m_result;
}

void Soak::bindSticks()
{
    m_users = {&m_withPattern, &m_withText};
    for (StickUser* user : m_users)
        user->bind();
    // The binding files are read below as the content to keep, so nothing may be at work on them
    // any more.
    comeToRest();
    for (QDirIterator file(dataRootDir(), {"*.binding"}, QDir::Files, QDirIterator::Subdirectories);
         file.hasNext();) {
        const QString path = file.next();
        m_ledger.expectFile(path, readFile(path));
    }
}

void Soak::playRound()
{
    // Seeded anew, so that what a round does depends on no earlier one.
    m_random = QRandomGenerator({m_seed, quint32(m_round)});
    // A shuffle permutes the order it finds. Without this reset the result would depend on the
    // round before, in spite of the new seed.
    m_users = {&m_withPattern, &m_withText};
    std::ranges::shuffle(m_users, m_random);

    QElapsedTimer clock;
    clock.start();
    try {
        m_hasFirstCensus ? playRandomRound() : playFirstRound();
    } catch (const std::runtime_error& error) {
        fail(error.what());
        recover();
    }
    for (const QString& breach : m_ledger.audit())
        fail(breach);
    report(QStringLiteral("seed %1 round %2 (%3 ms): %4")
               .arg(m_seed)
               .arg(m_round)
               .arg(clock.elapsed())
               .arg(m_story));
}

/// Does everything before its fault, so that what is made on first use does not count as leaked. A full disk
/// makes nothing that lasts, and a fault there would keep the census from ever being taken.
void Soak::playFirstRound()
{
    QList<Step> plan = planRound();
    plan.removeIf([](const Step& step) { return step.action.perform == &StickUser::transferToFullDisk; });
    perform(plan);
    // notify() does not wait for its toast, and what the first toast creates has to exist before
    // the census.
    m_tarnix.waitForLog("Toast shown");
    m_story = "everything, then pull";
    pullOne();
    comeToRest();
    // Each try takes a new census and accepts it only if no different one turns up within a
    // second.
    m_tarnix.await("steady threads and descriptors", [&] {
        m_firstCensus = Census(m_tarnix.pid());
        return !waitUntil([&] { return Census(m_tarnix.pid()) != m_firstCensus; }, 1s);
    });
    // Reached only if nothing above threw. Otherwise the next round is played as a first one
    // again.
    m_hasFirstCensus = true;
}

void Soak::playRandomRound()
{
    // Draws of 4 and 17 below make 18 steps: the eight that lead to the pictures and ten of the
    // activities.
    const QList<Step> plan = planRound();
    // Drawn before the steps run, so that the numbers they draw cannot shift the choice.
    const Fault& fault = pickFault();
    // The later of two draws, as the longer rounds have more going on.
    perform(plan.first(1 + std::max(m_random.bounded(kMaxSteps), m_random.bounded(kMaxSteps))));
    pauseUpTo(kMaxDelayOfFault);
    m_story += QStringLiteral(", then ") + fault.name;
    std::invoke(fault.strike, this);
    comeToRest();
    countLeaks();
}

// The way to the picture keeps its order, and only the activities are shuffled, as whole rows.
// That makes 8 + 30 = 38 steps, so a cut after at most kMaxSteps stays within the plan.
QList<Step> Soak::planRound()
{
    QList<QList<Step>> activities = withBothSticks(kActivities);
    std::ranges::shuffle(activities, m_random);
    QList<Step> plan;
    for (const QList<Step>& steps : withBothSticks(kWayToThePicture) + activities)
        plan += steps;
    return plan;
}

// Gives one list for each pair of row and stick, in the order of m_users. The row "unlock",
// "watch" becomes unlock and watch for the first stick, then the same for the second.
QList<QList<Step>> Soak::withBothSticks(const QList<QList<Action>>& rows) const
{
    QList<QList<Step>> result;
    for (const QList<Action>& actions : rows) {
        for (StickUser* user : m_users) {
            QList<Step>& steps = result.emplaceBack();
            for (const Action& action : actions)
                steps.append({user, action});
        }
    }
    return result;
}

void Soak::perform(const QList<Step>& steps)
{
    for (int count = 0; const auto& [user, action] : steps) {
        // Set before the step runs, so that a failure names the step that was under way.
        m_story = QStringLiteral("step %1, %2: %3").arg(++count).arg(user->name(), action.name);
        std::invoke(action.perform, user);
    }
}

const Soak::Fault& Soak::pickFault()
{
    // Each fault gets as many lots as its weight, 14 in all, with the last fault in front. Lot 0
    // is "quit", 1 and 2 are "kill", and 3 and 4 restart the sound server. The result refers to
    // kFaults, so it outlives the lots.
    QList<const Fault*> lots;
    for (const Fault& fault : kFaults)
        lots.insert(0, fault.weight, &fault);
    return *lots[m_random.bounded(lots.size())];
}

void Soak::pullOne()
{
    // The first stick of the shuffled order takes the fault, and the second has to go on as if
    // nothing had happened.
    m_users[0]->pull();
    expectUndisturbed(*m_users[1]);
}

void Soak::sleep()
{
    // The program takes its lock some time after it has started or woken.
    m_tarnix.await("the lock that delays sleep", [&] { return m_computer.isDelayed(); });
    require(m_computer.sleep(), "Tarnix keeps the computer awake");
    pauseUpTo(kMaxSleep);
    m_computer.wake();
    expectPicturesBack();
}

void Soak::silenceOne()
{
    m_users[0]->fallSilent();
    expectUndisturbed(*m_users[1]);
    // The stick stays silent until comeToRest() pulls it. A short pause pulls it while its
    // commands still wait, a long one after they have timed out.
    pauseUpTo(kMaxSilence);
}

void Soak::kill()
{
    killProgram();
    m_tarnix.start({"-auto_run"});
    expectPicturesBack();
}

// Unlike kill(), this does not excuse the recordings, so the ledger still expects those that were
// begun.
void Soak::quit()
{
    require(m_tarnix.quit(), "Tarnix did not quit cleanly:\n" + m_tarnix.log().right(5000));
    m_tarnix.start({"-auto_run"});
    expectPicturesBack();
}

void Soak::restartSoundServer()
{
    restartSandboxSoundServer();
    for (StickUser* user : m_users) {
        // listen() waits for new packets, so it shows that the microphone has found the new
        // server.
        if (user->isWatching())
            user->listen();
    }
}

void Soak::expectUndisturbed(StickUser& user)
{
    // The round may have been cut before this stick had its picture, or while a chooser was open.
    if (!user.isWatching() || m_tarnix.shows("QFileDialog"))
        return;
    user.touch();
    // Recorded rather than thrown, so that the round still comes to rest and counts its leaks.
    for (const QString& error : user.finishJobs())
        fail("the other stick's fault ended " + error);
}

void Soak::expectPicturesBack()
{
    // A sleep, kill or quit of the program does not clear isWatching(), so it still tells which
    // sticks had a picture before.
    for (StickUser* user : m_users) {
        if (user->isWatching())
            user->watch();
    }
}

void Soak::comeToRest()
{
    const auto forBoth = [this](auto action) { std::ranges::for_each(m_users, action); };
    // Pulled first, so that jobs do not have to run to their end. Their errors are dropped here,
    // as the pull may have caused them, but finishJobs() still tells the ledger.
    forBoth(&StickUser::pull);
    forBoth(&StickUser::finishJobs);
    m_tarnix.await("the windows to close", [&] {
        if (m_tarnix.shows("NmDialog")) { // a notice of the silent stick
            m_tarnix.pressKeys("NmDialog", {"Escape"});
        } else if (m_tarnix.shows("SplashPage")) { // waits for a stick that was pulled as it booted
            forBoth(&StickUser::plug);
            m_tarnix.waitUntilGone("SplashPage");
            forBoth(&StickUser::pull);
        }
        return m_tarnix.findAll("#devStateLabel=Not Connected").size() == 2 && !m_tarnix.shows("os_form")
               && !m_tarnix.shows("QDialog");
    });
}

void Soak::countLeaks()
{
    Census::Growth extra;
    // Measured against the worst count so far, so that a leak is reported once and again only if
    // it grows. After a round that kept 2, later ones pass with 2, and 3 is reported. The wait
    // gives threads time to end.
    const auto isNoWorse = [&] {
        extra = Census(m_tarnix.pid()).over(m_firstCensus);
        return extra.size() <= m_result.leaked;
    };
    if (waitUntil(isNoWorse, kRestLimit))
        return;
    m_result.leaked = int(extra.size());
    m_result.leakedThreads = int(extra.threads.size());
    m_result.leakedDescriptors = int(extra.descriptors.size());
    report("LEAKED: " + (extra.threads + extra.descriptors).join(", "));
}

// Does not wait for windows to close as comeToRest() does, since the program may hang or be gone.
void Soak::recover()
{
    for (StickUser* user : m_users) {
        user->pull();
        user->finishJobs();
    }
    killProgram();
    m_tarnix.start();
}

void Soak::killProgram()
{
    // After a crash there may be no process left; pid() is then 0 and there is nothing to kill.
    if (const qint64 pid = m_tarnix.pid())
        platform::killProcess(pid);
    require(waitUntil([&] { return m_tarnix.pid() == 0; }), "Tarnix does not end");
    m_ledger.excuseRecordings();
}

void Soak::fail(const QString& failure)
{
    // Story and failure go in with one call, so that a percent sign and digit in the story is not
    // taken for a placeholder.
    m_result.failures.append(
        QStringLiteral("seed %1 round %2, %3: %4").arg(m_seed).arg(m_round).arg(m_story, failure));
    report("FAILED: " + m_result.failures.last());
}

void Soak::pauseUpTo(std::chrono::milliseconds limit)
{
    // The limit itself is never drawn: 400 ms gives 0 to 399. The condition never holds, so the
    // wait takes the whole pause.
    const std::chrono::milliseconds pause(m_random.bounded(int(limit.count())));
    std::ignore = waitUntil([] { return false; }, pause);
}

} // namespace

SoakResult runSoak(quint32 seed, int rounds, int firstRound)
{
    return Soak(seed, firstRound).run(rounds);
}
