#pragma once

#include <QString>

namespace platform {

/// A computer without a battery counts as full and on mains power.
struct BatteryStatus {
    int percent = 100;
    bool onMains = true;
};

/// The mean of the computer's own batteries; those of mice and the like are left out.
BatteryStatus batteryStatus(const QString& powerSupplyFolder = "/sys/class/power_supply");

} // namespace platform
