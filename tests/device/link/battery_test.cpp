/*
 * Builds folders of power supply attributes and checks what `platform::batteryStatus` makes of
 * them, first with no battery of the computer's own and then with two.
 */
#include "platform/battery.h"
#include "support/support.h"

namespace {

TEST(Battery, CountsOnlyTheComputersOwn)
{
    const QString folder = makeTempFolder();
    const auto addSupply = [&](const QString& name, const QMap<QString, QByteArray>& attributes) {
        for (const QString& attribute : attributes.keys())
            writeFile(folder + '/' + name + '/' + attribute, attributes[attribute] + '\n');
    };
    addSupply("AC", {{"type", "Mains"}});
    addSupply("mouse",
              {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}, {"status", "Discharging"}});
    // The mouse's 5 percent has the scope "Device" and does not count, which leaves no battery:
    // that reads as 100 percent on mains.
    EXPECT_EQ(platform::batteryStatus(folder).percent, 100);
    EXPECT_TRUE(platform::batteryStatus(folder).onMains);

    // The two batteries are averaged, (40 + 80) / 2 = 60, and one that discharges is enough to be
    // off mains.
    addSupply("BAT0", {{"type", "Battery"}, {"capacity", "40"}, {"status", "Discharging"}});
    addSupply("BAT1", {{"type", "Battery"}, {"capacity", "80"}, {"status", "Unknown"}});
    EXPECT_EQ(platform::batteryStatus(folder).percent, 60);
    EXPECT_FALSE(platform::batteryStatus(folder).onMains);
}

} // namespace
