#pragma once

#include "platform/gpu/gpu_device.h"

/// The whole viewport, textured so that the picture appears turned by `angle`.
platform::GpuQuad buildQuadVertices(int angle);

/// The part of a texture that the frame's cropping leaves visible; never empty.
QRect visibleRect(const AVFrame* frame, QSize texture);

/// How to sample `visible` of a texture, and how to turn the frame's values into RGB.
platform::VideoConstants videoConstants(const AVFrame* frame, const QRect& visible, QSize texture);

/// The largest centred rectangle of the video's shape. A bar of a single pixel is not worth leaving.
QRect fitViewport(QSize video, QSize target);
