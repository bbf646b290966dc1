#pragma once

/// The version of its software that a device reports at each session start, and what that switches on.
struct BusinessVersion {
    int number = 0; ///< 0 until the device has answered

    /// One read request is answered by a whole stream.
    bool readsContinuously() const { return number >= 9; }
    bool hasLargeMtu() const { return number >= 14; }
    bool negotiatesSubnet() const { return number >= 16; }
    /// The device turns its screen itself, by its gravity sensor, and reports the angle.
    bool rotatesByGravity() const { return number >= 19; }
};
