#pragma once

#include <QtGlobal>

namespace platform {

/// The outcome of a GPU call. A value without a name here is the driver's own error code.
enum class GpuResult : quint32 {
    Ok = 0,
    NoContext = 0x8000'0001, ///< The window system offers no OpenGL, or none that is recent enough.
    ShaderRejected = 0x8000'0002,
    NoWindow = 0x8000'0003, ///< The native window could not be made, or has been destroyed.
    SurfaceUnreadable = 0x8000'0004,
};

} // namespace platform
