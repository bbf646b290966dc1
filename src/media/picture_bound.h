#pragma once

#include "media/ffmpeg.h"

#include <algorithm>
#include <atomic>

/// The largest picture that a screen decoder takes: that of a 4K screen, either way up. The format allows
/// pictures of a quarter of a billion pixels, and a decoder keeps up to sixteen of them.
namespace pictureBound {

inline constexpr int kLongSide = 3840;
inline constexpr int kShortSide = 2160;

constexpr bool admits(int width, int height)
{
    const auto [shorter, longer] = std::minmax(width, height);
    return shorter <= kShortSide && longer <= kLongSide;
}

/// Has the library refuse every picture beyond the bound before it allocates one; the picture's real size is
/// for `allocate` to check.
void limit(AVCodecContext* codec);

/// Logs the refusal of a picture, unless `refusalLogged` says that one of the stream was logged already.
void reportRefusal(int width, int height, std::atomic_bool& refusalLogged);

/// The library's frame allocation behind the bound, for a decoder's `get_buffer2`.
int allocate(AVCodecContext* codec, AVFrame* frame, int flags, std::atomic_bool& refusalLogged);

} // namespace pictureBound
