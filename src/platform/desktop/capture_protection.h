#pragma once

#include <system_error>

class QWindow;

namespace platform {

/// False where the window system cannot keep a window out of screen captures.
bool canProtectFromCapture();

/// Keeps the window out of screenshots and screen recordings, or lets it into them again.
[[nodiscard]] std::error_code setCaptureProtection(QWindow* window, bool protect);

} // namespace platform
