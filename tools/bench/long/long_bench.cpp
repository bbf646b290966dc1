// One session for TARNIX_LONG_MINUTES (60): the screen at 60 pictures a second, sound both ways, the chat
// open, and backups, transfers, reads of the shared folder and TCP exchanges one after another. The first and
// the last sixth of the time are compared: resident memory by their means, descriptors and threads by their
// highest. Each sample also holds the program to playing the stick's sound, and the end says how many
// pictures a second the stick sent.

#include "control/control_client.h"
#include "support/bench.h"
#include "support/files.h"
#include "support/login/fake_login_manager.h"
#include "support/run.h"
#include "support/soak/census.h"
#include "support/soak/ledger.h"
#include "support/soak/stick_user.h"
#include "support/wait.h"

#include <QDir>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>

#include <future>

#include <deque>

namespace {

constexpr auto kSampleEvery = 10s;
constexpr int kVideoTickMs = 16;
constexpr qsizetype kExchangeBytes = 256 * 1024;

struct Sample {
    double rssMiB = 0;
    qsizetype descriptors = 0;
    qsizetype threads = 0;
};

int option(const char* name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

void report(const QString& line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

Sample sampleOf(qint64 pid)
{
    const Census census(pid);
    return {statusMiB("VmRSS:", std::to_string(pid)), census.descriptors(), census.threads()};
}

int picturesSent(const StickUser& user)
{
    return user.stick().control("screen")["pictures"].toInt();
}

/// Whether the program has a stream open on the sound server, which the stick's sound would be playing in.
bool isPlaying()
{
    const RunResult streams = run("pactl", {"list", "short", "sink-inputs"});
    return streams.succeeded() && !streams.output.trimmed().isEmpty();
}

/// Runs one piece of work to its end.
void transferOnce(StickUser& user, int turn)
{
    switch (turn % 3) {
    case 0:
        user.backUp();
        break;
    case 1:
        user.readSharedFile();
        break;
    case 2:
        user.transfer();
        user.chooseFolder();
        break;
    }
    if (const QStringList errors = user.finishJobs(); !errors.isEmpty())
        throw std::runtime_error(errors.join(", ").toStdString());
}

/// The program lends the stick no way to the loopback, so the server listens on this computer's own address.
QHostAddress ownAddress()
{
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address;
    }
    throw std::runtime_error("this computer has no address but the loopback");
}

/// The stick connects to the server through its network, sends a piece and gets another back.
void exchangeOnce(const StickUser& user, QTcpServer& server, int turn)
{
    const QDir folder(makeTempFolder());
    const QByteArray upload = noise(kExchangeBytes, turn);
    const QByteArray download = noise(kExchangeBytes, ~turn);
    writeFile(folder.filePath("upload"), upload);
    std::future<QJsonObject> result
        = std::async(std::launch::async, sendControl, user.stick().stateFolder(), "network-exchange",
                     QJsonObject{{"address", server.serverAddress().toString()},
                                 {"port", server.serverPort()},
                                 {"from", folder.filePath("upload")},
                                 {"to", folder.filePath("download")}},
                     kPatience);
    const auto isDone = [&] { return result.wait_for(0s) == std::future_status::ready; };
    QTcpSocket* client = nullptr;
    QByteArray received;
    const bool served = waitUntil([&] {
        if (!client && server.hasPendingConnections())
            client = server.nextPendingConnection();
        if (client)
            received += client->readAll();
        return isDone() || received.size() >= upload.size();
    });
    if (served && client) {
        client->write(download);
        client->disconnectFromHost();
    }
    while (!waitUntil(isDone)) {}
    const QJsonObject answer = result.get();
    const bool whole = received == upload && readFile(folder.filePath("download")) == download;
    delete client;
    QDir(folder).removeRecursively();
    if (answer.contains("error") || !whole)
        throw std::runtime_error("the network exchange failed: " + answer["error"].toString().toStdString());
}

/// Keeps the folders at both ends from filling up over the hour.
void clearTransfers(const StickUser& user, Ledger& ledger)
{
    for (const QString& folder : {user.lentFolders().last(), user.stick().stateFolder()}) {
        for (const QString& name : QDir(folder).entryList({"file*", "shared*"}, QDir::Files)) {
            ledger.forgetFile(folder + '/' + name);
            QFile::remove(folder + '/' + name);
        }
    }
}

} // namespace

int runBench()
{
    const auto length = std::chrono::minutes(option("TARNIX_LONG_MINUTES", 60));
    const auto window = std::chrono::duration_cast<std::chrono::seconds>(length) / 6;

    QRandomGenerator random(1);
    // Under the sanitizers the allocator holds what is freed until it holds 256 MiB of it, so that the
    // hour's growth would be the allocator's. A small hold fills in the first seconds.
    qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":quarantine_size_mb=8");
    Ledger ledger;
    FakeLoginManager computer;
    RunningTarnix tarnix;
    StickUser user("Pocket", "text", "quiethorse7", true, tarnix, ledger, random);
    user.bind();
    user.unlock();
    user.watch();
    user.stick().set("screenTickMs", kVideoTickMs);
    user.openChat();

    QTcpServer server;
    if (!server.listen(ownAddress()))
        throw std::runtime_error("cannot listen: " + server.errorString().toStdString());

    std::vector<Sample> first;
    std::vector<Sample> last;
    QStringList failures;
    const int picturesBefore = picturesSent(user);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsedTime = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                     - start);
    };
    auto nextSample = std::chrono::milliseconds(0);
    for (int turn = 0; elapsedTime() < length; ++turn) {
        try {
            transferOnce(user, turn);
            exchangeOnce(user, server, turn);
            user.touch();
            user.listen();
        } catch (const std::runtime_error& error) {
            failures.append(QStringLiteral("turn %1: %2").arg(turn).arg(error.what()));
            report("FAILED: " + failures.last());
        }
        clearTransfers(user, ledger);
        const auto elapsed = elapsedTime();
        if (elapsed < nextSample)
            continue;
        nextSample = elapsed + kSampleEvery;
        if (!isPlaying()) {
            failures.append(
                QStringLiteral("%1 s: the stick's sound does not play").arg(elapsed.count() / 1000));
            report("FAILED: " + failures.last());
        }
        const Sample sample = sampleOf(tarnix.pid());
        const QJsonObject screen = user.stick().control("screen");
        report(QStringLiteral(
                   "%1 s: %2 MiB, %3 descriptors, %4 threads; %5 pictures sent, the last encoded in %6 ms")
                   .arg(elapsed.count() / 1000)
                   .arg(sample.rssMiB, 0, 'f', 1)
                   .arg(sample.descriptors)
                   .arg(sample.threads)
                   .arg(screen["pictures"].toInt())
                   .arg(screen["encodingMs"].toDouble(), 0, 'f', 1));
        if (elapsed < window)
            first.push_back(sample);
        else if (elapsed > length - window)
            last.push_back(sample);
    }
    const double screenRate = (picturesSent(user) - picturesBefore) * 1000.0 / double(elapsedTime().count());
    for (const QString& breach : ledger.audit())
        failures.append(breach);
    user.pull();
    if (!tarnix.quit())
        failures.append("Tarnix did not quit cleanly");
    if (first.empty() || last.empty())
        failures.append("too short to compare");

    const auto mean = [](const std::vector<Sample>& samples) {
        double sum = 0;
        for (const Sample& sample : samples)
            sum += sample.rssMiB;
        return samples.empty() ? 0 : sum / double(samples.size());
    };
    const auto highest = [](const std::vector<Sample>& samples, qsizetype Sample::*field) {
        qsizetype most = 0;
        for (const Sample& sample : samples)
            most = std::max(most, sample.*field);
        return most;
    };
    const double rssGrowth = mean(last) - mean(first);
    const qsizetype fdGrowth = highest(last, &Sample::descriptors) - highest(first, &Sample::descriptors);
    const qsizetype threadGrowth = highest(last, &Sample::threads) - highest(first, &Sample::threads);
    printFigure("long_minutes", double(length.count()));
    printFigure("long_screen_fps", screenRate);
    printFigure("long_rss_growth_mib", rssGrowth);
    printFigure("long_fd_growth", double(fdGrowth));
    printFigure("long_thread_growth", double(threadGrowth));
    printFigure("long_failures", double(failures.size()));
    for (const QString& failure : failures)
        report("FAILED: " + failure);
    return rssGrowth <= 16 && fdGrowth <= 0 && threadGrowth <= 0 && failures.isEmpty() ? EXIT_SUCCESS
                                                                                       : EXIT_FAILURE;
}
