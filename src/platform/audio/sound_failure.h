#pragma once

#include <QString>

namespace platform {

/// Why the sound server did not give what was asked of it. A server that is slow or stopped is not one
/// that has no device, and the log has to say which.
enum class SoundFailure {
    None,
    NoServer, ///< nothing took the connection, or the server went
    NoAnswer, ///< the server took the connection and then said nothing for too long
    NoDevice, ///< the server answered that it has no such device, or no default one
    Refused,  ///< the server answered and refused the stream or its format
    Lost,     ///< the server ended a stream that ran, or went while it ran
    GivenUp,  ///< the owner ended the wait
};

/// What the failure was, for the log; `detail` is what the server or the library said, and for a missing
/// device which one it was.
QString describe(SoundFailure failure, const QString& detail);

} // namespace platform
