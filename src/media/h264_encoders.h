#pragma once

#include "media/ffmpeg.h"

/// The H.264 encoders of this FFmpeg build, each once: hardware encoders first, the build's default last.
/// Being listed does not mean that an encoder opens on this machine.
QList<const AVCodec*> h264Encoders();

/// The input formats that an encoder lists, in its own order. Empty when it does not say.
QList<AVPixelFormat> encoderPixelFormats(const AVCodec* encoder);

/// YUV420P if the encoder takes it or lists nothing, else the first format it lists.
AVPixelFormat chooseEncoderPixelFormat(const AVCodec* encoder);

/// Makes a software encoder hand out each picture at once. Call before opening; other encoders are left
/// alone.
void tuneForLowDelay(AVCodecContext* context, const char* preset);
