#include "platform/desktop/capture_protection.h"

namespace platform {

// Every X11 client may read the whole screen, and Wayland has no request that exempts a window.
bool canProtectFromCapture()
{
    return false;
}

std::error_code setCaptureProtection(QWindow*, bool protect)
{
    return protect ? std::make_error_code(std::errc::not_supported) : std::error_code();
}

} // namespace platform
