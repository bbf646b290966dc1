#pragma once

/// Serves one device's network over `link`, a non-blocking stream socket to Tarnix, until Tarnix closes
/// it. Speaks the frames of stack_protocol.h. Returns the exit code: 0 when Tarnix closed the link.
int serveStack(int link);

/// Exit codes besides 0.
inline constexpr int kStackLinkBroken = 2;  ///< Tarnix sent what is no frame, or the link failed
inline constexpr int kStackNotStarted = 3;  ///< the first frame was not a sound Start, or the stack failed
inline constexpr int kStackNotConfined = 4; ///< the process could not confine itself
