/*
 * Draws a two-plane YUV picture with OpenGL into a swap chain's window. open() comes first, since
 * the drawing calls fail until it has obtained the functions; createProgram(), setQuad() and
 * createTextures() then leave their program, vertex layout and texture bindings in the one
 * context. For each picture, upload() fills the textures, draw() clears the window and paints the
 * quad with that state, and present() swaps the buffers.
 */
#include "platform/gpu/gpu_device.h"

#include "platform/gpu/swap_chain.h"

#include <QOpenGLFunctions>
#include <QWindow>

namespace platform {

namespace {

enum Attribute : GLuint { Position, TextureCoordinate };

constexpr int kMinimumVersion = 3; // one- and two-channel textures

constexpr char kVertexShader[] = R"(
    attribute vec2 pos;
    attribute vec2 uv;
    varying vec2 quadUv;

    void main()
    {
        gl_Position = vec4(pos, 0.0, 1.0);
        quadUv = uv;
    })";

// Scales luma, centres chroma on zero and mixes them into RGB. With luma = (0.1, 1.25), a sample
// of 0.5 gives y = (0.5 - 0.1) * 1.25 = 0.5, and chroma samples of 0.5 add nothing, so the result
// is mid grey. Clamping uv keeps linear filtering from blending in texels outside the visible
// part.
constexpr char kFragmentShader[] = R"(
    #ifdef GL_ES
    precision highp float;
    #endif
    uniform sampler2D lumaTexture;
    uniform sampler2D chromaTexture;
    uniform vec2 uvScale;
    uniform vec2 uvBias;
    uniform vec2 luma;
    uniform vec4 chroma;
    varying vec2 quadUv;

    void main()
    {
        vec2 uv = clamp(quadUv * uvScale + uvBias, uvBias, uvScale + uvBias);
        float y = max(0.0, texture2D(lumaTexture, uv).r - luma.x) * luma.y;
        vec2 c = texture2D(chromaTexture, uv).rg - 0.5;
        vec3 rgb = y + vec3(chroma.x * c.y, -chroma.z * c.x - chroma.w * c.y, chroma.y * c.x);
        gl_FragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0);
    })";

struct PlaneLayout {
    GLint storage;
    GLenum channels;
    GLenum type;
    int bytesPerTexel;
    QSize size;
};

// Plane 0 is full-size luma, any other is interleaved chroma at half size, rounded up so that an
// odd last column or row keeps its chroma: 1921x1081 gives 961x541.
PlaneLayout planeLayout(int plane, GpuSurface::Format format, QSize picture)
{
    const bool wide = format == GpuSurface::Format::SixteenBit;
    const GLenum type = wide ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
    if (plane == 0)
        return {wide ? GL_R16 : GL_R8, GL_RED, type, wide ? 2 : 1, picture};
    const QSize half((picture.width() + 1) / 2, (picture.height() + 1) / 2);
    return {wide ? GL_RG16 : GL_RG8, GL_RG, type, wide ? 4 : 2, half};
}

} // namespace

GpuResult GpuDevice::open()
{
    if (m_openResult)
        return *m_openResult;
    // Set before the attempts, so that each early return below, and each later call, reports the
    // failure.
    m_openResult = GpuResult::NoContext;

    QSurfaceFormat wanted;
    wanted.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    wanted.setSwapInterval(0);
    m_context.setFormat(wanted);
    if (!m_context.create() || format().majorVersion() < kMinimumVersion)
        return *m_openResult;

    m_offscreen.setFormat(format());
    m_offscreen.create();
    if (m_context.makeCurrent(&m_offscreen)) {
        // Both makeCurrent() overloads test this pointer, so it is set only once the context has
        // been made current.
        m_gl = m_context.functions();
        m_openResult = GpuResult::Ok;
    }
    return *m_openResult;
}

GpuResult GpuDevice::createProgram()
{
    if (!makeCurrent())
        return GpuResult::NoContext;

    m_gl->glDeleteProgram(m_program);
    m_program = m_gl->glCreateProgram();
    if (!attachShader(GL_VERTEX_SHADER, kVertexShader) || !attachShader(GL_FRAGMENT_SHADER, kFragmentShader))
        return GpuResult::ShaderRejected;
    // Locations take effect at the next link, so they are bound before it. setQuad() uses the same
    // two numbers.
    m_gl->glBindAttribLocation(m_program, Position, "pos");
    m_gl->glBindAttribLocation(m_program, TextureCoordinate, "uv");
    m_gl->glLinkProgram(m_program);

    GLint linked = GL_FALSE;
    m_gl->glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (!linked)
        return GpuResult::ShaderRejected;
    // glUniform1i() acts on the program in use. The values 0 and 1 are the texture units to which
    // createTextures() binds the planes.
    m_gl->glUseProgram(m_program);
    m_gl->glUniform1i(m_gl->glGetUniformLocation(m_program, "lumaTexture"), 0);
    m_gl->glUniform1i(m_gl->glGetUniformLocation(m_program, "chromaTexture"), 1);
    return takeError();
}

bool GpuDevice::attachShader(GLenum type, const char* source)
{
    const GLuint shader = m_gl->glCreateShader(type);
    m_gl->glShaderSource(shader, 1, &source, nullptr);
    m_gl->glCompileShader(shader);

    GLint compiled = GL_FALSE;
    m_gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        m_gl->glAttachShader(m_program, shader);
    m_gl->glDeleteShader(shader); // an attached shader lives as long as its program
    return compiled;
}

GpuResult GpuDevice::setQuad(const GpuQuad& quad)
{
    if (!makeCurrent())
        return GpuResult::NoContext;

    if (!m_vertexBuffer)
        m_gl->glGenBuffers(1, &m_vertexBuffer);
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    m_gl->glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad.data(), GL_STATIC_DRAW);

    const auto describe = [this](Attribute attribute, size_t offset) {
        // This call records the buffer bound above, so draw() needs no binding of its own. With
        // four-byte floats a vertex takes 16 bytes, and u lies at offset 8.
        m_gl->glVertexAttribPointer(attribute, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                                    reinterpret_cast<const void*>(offset));
        m_gl->glEnableVertexAttribArray(attribute);
    };
    describe(Position, offsetof(GpuVertex, x));
    describe(TextureCoordinate, offsetof(GpuVertex, u));
    return takeError();
}

GpuResult GpuDevice::createTextures(QSize size, GpuSurface::Format format)
{
    if (!makeCurrent())
        return GpuResult::NoContext;

    // The names are made once; a later call gives the same textures new storage.
    if (!m_textures[0])
        m_gl->glGenTextures(GLsizei(m_textures.size()), m_textures.data());
    m_textureFormat = format;
    for (const int plane : {0, 1}) {
        const PlaneLayout layout = planeLayout(plane, format, size);
        m_gl->glActiveTexture(GL_TEXTURE0 + plane);
        m_gl->glBindTexture(GL_TEXTURE_2D, m_textures[plane]);
        // No mipmaps are supplied, and the default minifying filter would need them for the
        // texture to be complete.
        m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        m_gl->glTexImage2D(GL_TEXTURE_2D, 0, layout.storage, layout.size.width(), layout.size.height(), 0,
                           layout.channels, layout.type, nullptr);
    }
    return takeError();
}

GpuResult GpuDevice::upload(const GpuSurface& surface)
{
    if (!makeCurrent())
        return GpuResult::NoContext;

    m_gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const int plane : {0, 1}) {
        const PlaneLayout layout = planeLayout(plane, m_textureFormat, surface.size());
        const auto [data, stride] = surface.plane(plane);
        m_gl->glActiveTexture(GL_TEXTURE0 + plane);
        // OpenGL wants the row length in texels, not bytes: a stride of 2048 with 2-byte chroma
        // texels is 1024. The stride must be a multiple of the texel size.
        m_gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / layout.bytesPerTexel);
        m_gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, layout.size.width(), layout.size.height(),
                              layout.channels, layout.type, data);
    }
    return takeError();
}

GpuResult GpuDevice::clear(SwapChain& target)
{
    if (!makeCurrent(target))
        return GpuResult::NoWindow;
    m_gl->glClearColor(0, 0, 0, 1);
    // glClear() ignores the viewport, so the whole buffer turns black whatever an earlier draw()
    // set.
    m_gl->glClear(GL_COLOR_BUFFER_BIT);
    return takeError();
}

GpuResult GpuDevice::draw(SwapChain& target, const QRect& viewport, const VideoConstants& constants)
{
    if (const GpuResult result = clear(target); result != GpuResult::Ok)
        return result;

    // OpenGL counts rows from the bottom.
    const int height = qRound(target.window()->height() * target.window()->devicePixelRatio());
    // In a window 1080 pixels high, a viewport at y 100 and 800 high starts at 1080 - 100 - 800 =
    // 180.
    m_gl->glViewport(viewport.x(), height - viewport.y() - viewport.height(), viewport.width(),
                     viewport.height());

    const auto uniform = [this](const char* name) { return m_gl->glGetUniformLocation(m_program, name); };
    m_gl->glUniform2f(uniform("uvScale"), constants.uvScale.x(), constants.uvScale.y());
    m_gl->glUniform2f(uniform("uvBias"), constants.uvBias.x(), constants.uvBias.y());
    m_gl->glUniform2f(uniform("luma"), constants.lumaOffset, constants.lumaScale);
    m_gl->glUniform4fv(uniform("chroma"), 1, constants.chromaFactors.data());
    m_gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(std::tuple_size_v<GpuQuad>));
    return takeError();
}

GpuResult GpuDevice::present(SwapChain& target)
{
    if (!makeCurrent(target))
        return GpuResult::NoWindow;
    target.window()->show();
    m_context.swapBuffers(target.window());
    return takeError();
}

bool GpuDevice::makeCurrent()
{
    // The offscreen surface is bound only when the context is not current already, so work on
    // objects does not switch away from a window needlessly.
    return m_gl && (QOpenGLContext::currentContext() == &m_context || m_context.makeCurrent(&m_offscreen));
}

bool GpuDevice::makeCurrent(SwapChain& target)
{
    return m_gl && target.window() && m_context.makeCurrent(target.window());
}

GpuResult GpuDevice::takeError()
{
    // Reading the error also clears it. GL_NO_ERROR is 0 and so becomes Ok.
    return GpuResult(m_gl->glGetError());
}

} // namespace platform
