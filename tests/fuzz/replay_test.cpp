#include "fuzz/fuzz_target.h"
#include "support/files.h"
#include "support/locations.h"
#include "support/log_capture.h"

#include <QDir>

#include <gtest/gtest.h>

/// A target aborts when it finds a fault.
class Fuzzing : public testing::TestWithParam<FuzzTarget> {
    LogCapture m_refusals;
};

TEST_P(Fuzzing, SeedsAndPastFindingsDoNoHarm)
{
    const FuzzTarget& target = GetParam();
    const QByteArrayList seeds = target.seeds();
    ASSERT_FALSE(seeds.isEmpty());
    for (const QByteArray& seed : seeds) {
        target.run(asBytes(seed));
        target.run(asBytes(seed).first(seed.size() / 2));
    }

    const QDir findings(sourcePath("tools/fuzz/findings/") + target.name);
    for (const QFileInfo& finding : findings.entryInfoList(QDir::Files)) {
        std::cout << "Replaying " << finding.fileName().toStdString() << std::endl;
        target.run(asBytes(readFile(finding.filePath())));
    }
}

INSTANTIATE_TEST_SUITE_P(Each, Fuzzing, testing::ValuesIn(fuzzTargets()),
                         [](const auto& test) { return std::string(test.param.name); });
