/*
 * Checks which strings Version::parse accepts, the application's own version among them, and how
 * parsed versions compare.
 */
#include "core/application_info.h"
#include "core/version.h"
#include "support/support.h"

namespace {

TEST(Version, ReadsOnlyNumbersJoinedByDots)
{
    for (const QString& text :
         QStringList{applicationVersion(), "2", "2.0.1", "0.0.0.0", "10.20.30.40", "99999.99999.99999.99999"})
        EXPECT_TRUE(Version::parse(text)) << qPrintable(text);
    // Near misses of the accepted forms: 100000 is one past 99999, 2.0.1.0.0 has a fifth part, and
    // one entry uses a fullwidth digit.
    for (const QString text : {"", ".", "2.", ".2", "2..0", "v2.0.1", "2.0.1-beta", " 2.0.1", "2.0.1\n",
                               "2.0.1.0.0", "100000", "-1", "+1", "２.0", "2,0"})
        EXPECT_FALSE(Version::parse(text)) << qPrintable(text);
}

TEST(Version, ComparesPartByPartAsNumbers)
{
    // Dereferences the result unchecked, so pass only text that parse accepts.
    const auto v = [](const char* text) { return *Version::parse(QString(text)); };
    EXPECT_GT(v("2.0.10"), v("2.0.9"));
    EXPECT_GT(v("10.0"), v("9.99.99"));
    EXPECT_GT(v("2.0.1.1"), v("2.0.1"));
    EXPECT_EQ(v("2.0"), v("2.0.0.0"));
    EXPECT_EQ(v("02.0.1"), v("2.0.1"));
    EXPECT_LT(v("1.99"), v("2"));
}

} // namespace
