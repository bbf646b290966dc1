// TARNIX_SOAK_ROUNDS rounds (200) are shared among TARNIX_SOAK_SHARDS desktops (3) that run side by side,
// with the seeds from TARNIX_SOAK_SEED (1) upwards. To repeat a failure, give its seed and one shard, and
// TARNIX_SOAK_FIRST_ROUND (1) a round or two before it.

#include "platform/process.h"
#include "support/bench.h"
#include "support/soak/soak.h"

#include <QMap>
#include <QProcess>

#include <array>
#include <list>

namespace {

constexpr char kShardMark[] = "TARNIX_SOAK_IS_SHARD";

int option(const char* name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

constexpr std::array kFigures{"soak_rounds", "soak_failures", "soak_leaked", "soak_leaked_threads",
                              "soak_leaked_descriptors"};

int printResult(QMap<QByteArray, int> figures)
{
    for (const char* name : kFigures)
        printFigure(name, figures[name]);
    return figures["soak_failures"] == 0 && figures["soak_leaked"] == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

void startShard(QProcess& shard, int seed, int rounds)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("TARNIX_SANDBOX");                    // so that it enters one of its own
    environment.insert("TARNIX_SANDBOX_SCREEN", "1280x800"); // smaller pictures make quicker rounds
    environment.insert(kShardMark, "1");
    environment.insert("TARNIX_SOAK_SEED", QString::number(seed));
    environment.insert("TARNIX_SOAK_ROUNDS", QString::number(rounds));
    shard.setProcessEnvironment(environment);
    shard.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    shard.start(platform::executablePath(), QStringList());
}

QMap<QByteArray, int> figuresOf(QProcess& shard)
{
    shard.waitForFinished(-1);                           // each of its own waits has an end
    QMap<QByteArray, int> figures{{"soak_failures", 1}}; // unless it lives to say otherwise
    for (const QByteArray& line : shard.readAllStandardOutput().split('\n'))
        figures[line.split(' ').first()] = line.split(' ').last().toInt();
    return figures;
}

int runShards(int count, int firstSeed, int rounds)
{
    std::list<QProcess> shards;
    for (int i = 0; i < count; ++i)
        startShard(shards.emplace_back(), firstSeed + i, rounds / count + (i < rounds % count));

    QMap<QByteArray, int> sums;
    for (QProcess& shard : shards) {
        const QMap<QByteArray, int> figures = figuresOf(shard);
        for (const auto [name, value] : figures.asKeyValueRange())
            sums[name] += value;
    }
    return printResult(sums);
}

} // namespace

int runBench()
{
    const int seed = option("TARNIX_SOAK_SEED", 1);
    const int rounds = option("TARNIX_SOAK_ROUNDS", 200);
    if (!qEnvironmentVariableIsSet(kShardMark))
        return runShards(std::min(option("TARNIX_SOAK_SHARDS", 3), rounds), seed, rounds);

    const SoakResult result = runSoak(quint32(seed), rounds, option("TARNIX_SOAK_FIRST_ROUND", 1));
    return printResult({{"soak_rounds", result.rounds},
                        {"soak_failures", int(result.failures.size())},
                        {"soak_leaked", result.leaked},
                        {"soak_leaked_threads", result.leakedThreads},
                        {"soak_leaked_descriptors", result.leakedDescriptors}});
}
