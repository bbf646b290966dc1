/*
 * Reads the supply folder afresh on each call and folds its batteries into one running result;
 * where no entry counts, the struct's defaults remain.
 */
#include "platform/battery.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace platform {

BatteryStatus batteryStatus(const QString& powerSupplyFolder)
{
    BatteryStatus status;
    int percentSum = 0;
    int batteries = 0;
    for (const QFileInfo& supply : QDir(powerSupplyFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto attribute = [&](const char* name) {
            QFile file(supply.filePath() + '/' + name);
            return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
        };
        if (attribute("type") != "Battery" || attribute("scope") == "Device")
            continue;
        bool isKnown = false;
        const int percent = attribute("capacity").toInt(&isKnown);
        if (!isKnown)
            continue;
        percentSum += std::clamp(percent, 0, 100);
        // The whole-number mean so far: 80 alone gives 80, and a following 45 gives 125 / 2 = 62.
        status.percent = percentSum / ++batteries;
        // One discharging battery is enough; an unreadable status counts as mains.
        status.onMains = status.onMains && attribute("status") != "Discharging";
    }
    return status;
}

} // namespace platform
