/*
 * Loads three values from the product settings and decodes each from hexadecimal to bytes, so a
 * struct exists only when all of them were present and well formed.
 */
#include "device/security/channel_constants.h"

#include "core/product_settings.h"

#include <QRegularExpression>

namespace {

bytes readConstant(const QString& key)
{
    static const QRegularExpression thirtyTwoBytes("^[0-9A-Fa-f]{64}$");
    const QString hex = ProductSettings::require(key);
    // Checked before decoding, so that a bad value fails here with its key and file path in the
    // message.
    if (!thirtyTwoBytes.match(hex).hasMatch()) {
        throw std::runtime_error(QString("\"%1\" in %2 is not 64 hexadecimal digits")
                                     .arg(key, ProductSettings::filePath())
                                     .toStdString());
    }
    return hexToBytes(hex.toStdString());
}

} // namespace

ChannelConstants ChannelConstants::fromProductSettings()
{
    return {readConstant("security/channelConstant"), readConstant("security/pointSeedM"),
            readConstant("security/pointSeedN")};
}
