#include "support/soak/soak.h"
#include "support/support.h"

// `scripts/bench soak` plays 200 of these.
TEST(Soak, AFewRoundsOfFaultsLoseNothingLeakNothingAndLogNoSecret)
{
    const SoakResult result = runSoak(1, 3);
    EXPECT_EQ(result.failures, QStringList());
    EXPECT_EQ(result.leaked, 0);
}
