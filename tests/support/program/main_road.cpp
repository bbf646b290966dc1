/*
 * Strings `RunningTarnix` actions together into the steps from a new stick to its picture. The
 * steps find widgets by selector and keep no state, so their order is up to the test.
 */
#include "support/program/main_road.h"

#include "support/security/stick_security.h"

#include <QSet>

namespace {

/// An empty player is of one colour, and the pages before it are nearly all white.
bool isPicture(const QImage& image)
{
    // The default scaling picks existing pixels and blends none, so it adds no colours. A null
    // image stays null and counts as no picture.
    const QImage coarse = image.scaled(32, 32);
    QSet<QRgb> colours;
    for (int y = 0; y < coarse.height(); ++y) {
        for (int x = 0; x < coarse.width(); ++x) {
            // Leaves out white, black and greys, whose saturation is low.
            if (coarse.pixelColor(x, y).saturation() > 60)
                colours.insert(coarse.pixel(x, y));
        }
    }
    return colours.size() >= 5;
}

} // namespace

void enterProductKey(const RunningTarnix& tarnix, const SimulatedStick& stick)
{
    tarnix.click("DeviceCard #addButton");
    tarnix.replaceText("#initSeedlineEdit", productKeyOf(stick));
}

void finishAdding(const RunningTarnix& tarnix, const QString& deviceName)
{
    tarnix.click("InitSeedWidget #regCompleteButton");
    tarnix.replaceText("#DeviceNamelineEdit", deviceName);
    tarnix.click("DeviceNameDialog #regCompleteButton");
    tarnix.waitUntilGone("DeviceNameDialog");
}

void unlockWithPin(const RunningTarnix& tarnix, const QString& pin)
{
    constexpr char kKeypad[] = "os_form #pinWidget";
    tarnix.await("the keypad", [&] { return tarnix.waitFor(kKeypad).isEnabled(); });
    // Splitting at the empty string also yields empty ends, which are skipped: "12" becomes the
    // keys 1, 2 and Return.
    tarnix.pressKeys(kKeypad, pin.split("", Qt::SkipEmptyParts) << "Return");
}

void waitForPicture(const RunningTarnix& tarnix, const QString& screen)
{
    tarnix.await("the device's picture", [&] { return isPicture(tarnix.picture(screen)); });
}

void enterRunningDevice(const RunningTarnix& tarnix)
{
    tarnix.click("DeviceCard #enterButton");
    waitForPicture(tarnix);
}
