// tarnix-fuzz --target=NAME [libFuzzer's options] CORPUS|FILE...; scripts/fuzz starts it.

#include "fuzz/fuzz_target.h"
#include "support/files.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

// Set once in LLVMFuzzerInitialize, before plantSeeds asks for its seeds and before the first
// input is run.
FuzzTarget target;

FuzzTarget chosenTarget(const QStringList& arguments)
{
    for (const FuzzTarget& candidate : fuzzTargets()) {
        if (arguments.contains(QString("--target=") + candidate.name))
            return candidate;
    }
    for (const FuzzTarget& candidate : fuzzTargets())
        std::puts(candidate.name);
    // Reached only when no name matched, after the names are printed: 0 when they were asked for,
    // otherwise 2.
    std::exit(arguments.contains("--list") ? 0 : 2);
}

void plantSeeds(const QString& corpus)
{
    int number = 0;
    for (const QByteArray& seed : target.seeds())
        writeFile(QString("%1/seed-%2").arg(corpus).arg(++number), seed);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Some targets need widgets, which draw on no screen here.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Comes after qputenv, because the constructor picks the platform. It is never deleted, so it
    // lasts through every input.
    static const QApplication* const application = new QApplication(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    const QStringList arguments = application->arguments();
    target = chosenTarget(arguments);
    // Only a folder in last place gets seeds; a single file to replay leaves nothing behind.
    if (QFileInfo(arguments.last()).isDir())
        plantSeeds(arguments.last());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    target.run({data, size});
    return 0;
}
