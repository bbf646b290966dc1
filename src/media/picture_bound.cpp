#include "media/picture_bound.h"

#include <QDebug>

namespace pictureBound {

namespace {

// The library checks its own bound against the width padded to 64 columns, by which a portrait picture of
// the screen is larger than a landscape one. It is set so as to admit both.
constexpr int kPaddedColumns = 64;
constexpr int64_t kLibraryPixels
    = int64_t((kShortSide + kPaddedColumns - 1) / kPaddedColumns * kPaddedColumns) * kLongSide;

} // namespace

void limit(AVCodecContext* codec)
{
    codec->max_pixels = kLibraryPixels;
}

void reportRefusal(int width, int height, std::atomic_bool& refusalLogged)
{
    if (refusalLogged.exchange(true))
        return;
    qWarning().noquote() << QString("refused a picture of %1x%2 pixels, larger than %3x%4 either way up")
                                .arg(width)
                                .arg(height)
                                .arg(kLongSide)
                                .arg(kShortSide);
}

int allocate(AVCodecContext* codec, AVFrame* frame, int flags, std::atomic_bool& refusalLogged)
{
    if (admits(codec->width, codec->height))
        return avcodec_default_get_buffer2(codec, frame, flags);
    reportRefusal(codec->width, codec->height, refusalLogged);
    return AVERROR(EINVAL);
}

} // namespace pictureBound
