#pragma once

#include "platform/gpu/gpu_result.h"

/// Logs a failed step of the GPU path, unless it is the one logged last. GUI thread.
/// Steps are named after their Direct3D counterparts, so that logs read alike on every system.
void logD3D11Failure(const char* what, platform::GpuResult result = platform::GpuResult::Ok);

/// True for `GpuResult::Ok`; anything else is logged as a failure of `what`.
bool gpuSucceeded(platform::GpuResult result, const char* what);
