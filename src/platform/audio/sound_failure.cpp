/*
 * Turns a kind of failure and an optional detail into one line of text, mostly joined by a colon
 * when there is a detail.
 */
#include "platform/audio/sound_failure.h"

namespace platform {

QString describe(SoundFailure failure, const QString& detail)
{
    const auto with = [&detail](const char* what) {
        return detail.isEmpty() ? QString::fromLatin1(what) : QString::fromLatin1(what) + ": " + detail;
    };
    switch (failure) {
    case SoundFailure::None:
        return {};
    case SoundFailure::NoServer:
        return with("no sound server");
    case SoundFailure::NoAnswer:
        return with("the sound server did not answer in time");
    case SoundFailure::NoDevice:
        // Here the detail stands alone, as it already says which device is missing: "no default
        // audio device" comes back unchanged.
        return detail.isEmpty() ? QStringLiteral("no such audio device") : detail;
    case SoundFailure::Refused:
        return with("refused by the sound server");
    case SoundFailure::Lost:
        return with("the sound server or the device went away");
    case SoundFailure::GivenUp:
        return with("given up");
    }
    return detail;
}

} // namespace platform
