#pragma once

#include "platform/gpu/gpu_surface.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QRect>
#include <QVector2D>

#include <optional>

class QOpenGLFunctions;

namespace platform {

class SwapChain;

struct GpuVertex {
    float x, y; ///< -1 to 1, y upwards
    float u, v; ///< 0 to 1, v downwards
};

/// A triangle strip.
using GpuQuad = std::array<GpuVertex, 4>;

/// What the shader needs to know about one picture.
struct VideoConstants {
    /// The visible part of the textures, from the centre of its first texel to the centre of its last.
    QVector2D uvScale;
    QVector2D uvBias;

    float lumaOffset = 0;
    float lumaScale = 1;
    std::array<float, 4> chromaFactors{}; ///< Cr to red, Cb to blue, Cb off green, Cr off green
};

/// An OpenGL context with what it takes to draw one YUV picture. GUI thread.
/// The objects that it creates live in the context, and go with it.
class GpuDevice {
public:
    /// Tries once, and remembers the result.
    GpuResult open();

    GpuResult createProgram();
    GpuResult setQuad(const GpuQuad& quad);
    GpuResult createTextures(QSize size, GpuSurface::Format format);
    /// The surface must have the size and format of the textures.
    GpuResult upload(const GpuSurface& surface);

    /// Fills the back buffer with black.
    GpuResult clear(SwapChain& target);
    /// Draws into `viewport`, given in pixels from the top left, and leaves the rest black.
    GpuResult draw(SwapChain& target, const QRect& viewport, const VideoConstants& constants);
    /// Shows the back buffer, without waiting for the display's refresh.
    GpuResult present(SwapChain& target);

    QSurfaceFormat format() const { return m_context.format(); }

private:
    bool makeCurrent();
    bool makeCurrent(SwapChain& target);
    bool attachShader(GLenum type, const char* source);
    GpuResult takeError();

    QOffscreenSurface m_offscreen;
    QOpenGLContext m_context;
    std::optional<GpuResult> m_openResult;
    QOpenGLFunctions* m_gl = nullptr;

    GLuint m_program = 0;
    GLuint m_vertexBuffer = 0;
    std::array<GLuint, 2> m_textures{};
    GpuSurface::Format m_textureFormat = GpuSurface::Format::Unsupported;
};

} // namespace platform
