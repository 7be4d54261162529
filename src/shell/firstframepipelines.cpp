#include "firstframepipelines.h"
#include "vertexarrayrepoint.h"

#include <QByteArray>
#include <QFile>
#include <QtGui/private/qshader_p.h>

#include <cstring>
#include <thread>

#include <dlfcn.h>

// GLX's and Xlib's headers are left out, as in the driver's warm-up: their macros would reach
// the files that a unity build puts after this one. Their few calls are looked up.

namespace {

// The OpenGL calls the two pipelines are drawn with, looked up through GLX, called with the
// names they have in QOpenGLFunctions so that the vertex array settling serves both.
#define QZ_FIRST_FRAME_GL_CALLS(X)                                                              \
    X(const GLubyte *, glGetString, (GLenum))                                                   \
    X(void, glGetIntegerv, (GLenum, GLint *))                                                  \
    X(GLenum, glGetError, ())                                                                   \
    X(void, glEnable, (GLenum))                                                                 \
    X(void, glDisable, (GLenum))                                                                \
    X(void, glGenBuffers, (GLsizei, GLuint *))                                                  \
    X(void, glBindBuffer, (GLenum, GLuint))                                                     \
    X(void, glBufferData, (GLenum, GLsizeiptr, const void *, GLenum))                           \
    X(void, glDeleteBuffers, (GLsizei, const GLuint *))                                         \
    X(void, glEnableVertexAttribArray, (GLuint))                                                \
    X(void, glDisableVertexAttribArray, (GLuint))                                               \
    X(void, glVertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void *))   \
    X(void, glDrawArrays, (GLenum, GLint, GLsizei))                                             \
    X(void, glDrawElements, (GLenum, GLsizei, GLenum, const void *))                            \
    X(GLuint, glCreateShader, (GLenum))                                                         \
    X(void, glShaderSource, (GLuint, GLsizei, const char *const *, const GLint *))              \
    X(void, glCompileShader, (GLuint))                                                          \
    X(void, glAttachShader, (GLuint, GLuint))                                                   \
    X(void, glDeleteShader, (GLuint))                                                           \
    X(GLuint, glCreateProgram, ())                                                              \
    X(void, glBindAttribLocation, (GLuint, GLuint, const char *))                               \
    X(void, glLinkProgram, (GLuint))                                                            \
    X(void, glGetProgramiv, (GLuint, GLenum, GLint *))                                          \
    X(void, glUseProgram, (GLuint))                                                             \
    X(void, glDeleteProgram, (GLuint))                                                          \
    X(GLint, glGetUniformLocation, (GLuint, const char *))                                      \
    X(void, glUniformMatrix4fv, (GLint, GLsizei, GLboolean, const GLfloat *))                   \
    X(void, glUniform1f, (GLint, GLfloat))                                                      \
    X(void, glUniform1i, (GLint, GLint))                                                        \
    X(void, glUniform4fv, (GLint, GLsizei, const GLfloat *))                                    \
    X(void, glGenTextures, (GLsizei, GLuint *))                                                 \
    X(void, glBindTexture, (GLenum, GLuint))                                                    \
    X(void, glDeleteTextures, (GLsizei, const GLuint *))                                        \
    X(void, glTexImage2D,                                                                       \
      (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void *))            \
    X(void, glTexParameteri, (GLenum, GLenum, GLint))                                           \
    X(void, glActiveTexture, (GLenum))                                                          \
    X(void, glViewport, (GLint, GLint, GLsizei, GLsizei))                                       \
    X(void, glScissor, (GLint, GLint, GLsizei, GLsizei))                                        \
    X(void, glColorMask, (GLboolean, GLboolean, GLboolean, GLboolean))                          \
    X(void, glDepthMask, (GLboolean))                                                           \
    X(void, glDepthFunc, (GLenum))                                                              \
    X(void, glStencilMask, (GLuint))                                                            \
    X(void, glFrontFace, (GLenum))                                                              \
    X(void, glPolygonMode, (GLenum, GLenum))                                                    \
    X(void, glBlendFuncSeparate, (GLenum, GLenum, GLenum, GLenum))                              \
    X(void, glBlendEquationSeparate, (GLenum, GLenum))                                          \
    X(void, glClear, (GLbitfield))                                                              \
    X(void, glFinish, ())

struct Gl
{
#define QZ_GL_MEMBER(result, name, parameters) result(*name) parameters = nullptr;
    QZ_FIRST_FRAME_GL_CALLS(QZ_GL_MEMBER)
#undef QZ_GL_MEMBER

    using ProcAddress = void *(*)(const GLubyte *);
    bool resolve(ProcAddress procAddress)
    {
        bool all = true;
#define QZ_GL_RESOLVE(result, name, parameters)                                                  \
    name = reinterpret_cast<result(*) parameters>(                                              \
        procAddress(reinterpret_cast<const GLubyte *>(#name)));                                 \
    all = all && name;
        QZ_FIRST_FRAME_GL_CALLS(QZ_GL_RESOLVE)
#undef QZ_GL_RESOLVE
        return all;
    }
};

#undef QZ_FIRST_FRAME_GL_CALLS

// GLX's and Xlib's names of the few values used here.
constexpr int kGlxNone = 0;
constexpr int kGlxTrue = 1;
constexpr int kGlxFalse = 0;
constexpr int kGlxLevel = 3;
constexpr int kGlxDoubleBuffer = 5;
constexpr int kGlxRedSize = 8;
constexpr int kGlxGreenSize = 9;
constexpr int kGlxBlueSize = 10;
constexpr int kGlxAlphaSize = 11;
constexpr int kGlxDepthSize = 12;
constexpr int kGlxStencilSize = 13;
constexpr int kGlxDrawableType = 0x8010;
constexpr int kGlxRenderType = 0x8011;
constexpr int kGlxWindowBit = 0x1;
constexpr int kGlxPbufferBit = 0x4;
constexpr int kGlxRgbaBit = 0x1;
constexpr int kGlxPbufferWidth = 0x8041;
constexpr int kGlxPbufferHeight = 0x8040;
constexpr int kGlxLargestPbuffer = 0x801C;
constexpr int kGlxPreservedContents = 0x801B;
constexpr int kGlxContextMajorVersion = 0x2091;
constexpr int kGlxContextMinorVersion = 0x2092;

// The configuration Qt asks GLX for a Qt Quick window (eight bits a colour, no alpha, a
// double buffer, 24 bits of depth and 8 of stencil) and takes the first of: the drawable's
// formats are part of what the driver compiles a pipeline for.
constexpr int kWindowConfiguration[] = {
    kGlxLevel,        0,  kGlxRenderType,   kGlxRgbaBit, kGlxRedSize,     8,
    kGlxGreenSize,    8,  kGlxBlueSize,     8,           kGlxAlphaSize,   0,
    kGlxDoubleBuffer, kGlxTrue, kGlxDepthSize, 24,       kGlxStencilSize, 8,
    kGlxDrawableType, kGlxWindowBit, kGlxNone};

struct Glx
{
    using ChooseConfig = void **(*)(_XDisplay *, int, const int *, int *);
    using ConfigAttribute = int (*)(_XDisplay *, void *, int, int *);
    using CreatePbuffer = unsigned long (*)(_XDisplay *, void *, const int *);
    using DestroyPbuffer = void (*)(_XDisplay *, unsigned long);
    using CreateContext = void *(*)(_XDisplay *, void *, void *, int, const int *);
    using MakeCurrent = int (*)(_XDisplay *, unsigned long, unsigned long, void *);
    using DestroyContext = void (*)(_XDisplay *, void *);
    using DefaultScreen = int (*)(_XDisplay *);
    using Free = int (*)(void *);

    ChooseConfig chooseConfig = nullptr;
    ConfigAttribute configAttribute = nullptr;
    CreatePbuffer createPbuffer = nullptr;
    DestroyPbuffer destroyPbuffer = nullptr;
    CreateContext createContext = nullptr;
    MakeCurrent makeCurrent = nullptr;
    DestroyContext destroyContext = nullptr;
    DefaultScreen defaultScreen = nullptr;
    Free free = nullptr;
    Gl::ProcAddress procAddress = nullptr;

    bool resolve()
    {
        // Both are loaded already: the driver's warm-up and Qt's own GLX calls hold them.
        void *glx = ::dlopen("libGLX.so.0", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
        void *xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
        if (!glx || !xlib)
            return false;
        chooseConfig = reinterpret_cast<ChooseConfig>(::dlsym(glx, "glXChooseFBConfig"));
        configAttribute =
            reinterpret_cast<ConfigAttribute>(::dlsym(glx, "glXGetFBConfigAttrib"));
        createPbuffer = reinterpret_cast<CreatePbuffer>(::dlsym(glx, "glXCreatePbuffer"));
        destroyPbuffer = reinterpret_cast<DestroyPbuffer>(::dlsym(glx, "glXDestroyPbuffer"));
        makeCurrent = reinterpret_cast<MakeCurrent>(::dlsym(glx, "glXMakeContextCurrent"));
        destroyContext = reinterpret_cast<DestroyContext>(::dlsym(glx, "glXDestroyContext"));
        procAddress = reinterpret_cast<Gl::ProcAddress>(::dlsym(glx, "glXGetProcAddressARB"));
        defaultScreen = reinterpret_cast<DefaultScreen>(::dlsym(xlib, "XDefaultScreen"));
        free = reinterpret_cast<Free>(::dlsym(xlib, "XFree"));
        // The dlopen references taken here are the loader's count only; the libraries stay.
        ::dlclose(xlib);
        ::dlclose(glx);
        if (!procAddress)
            return false;
        createContext = reinterpret_cast<CreateContext>(
            procAddress(reinterpret_cast<const GLubyte *>("glXCreateContextAttribsARB")));
        return chooseConfig && configAttribute && createPbuffer && destroyPbuffer && createContext && makeCurrent
            && destroyContext && defaultScreen && free;
    }
};

// The scene graph's shaders as Qt ships them, in the GLSL version its OpenGL back-end picks
// for a compatibility context of Mesa's, the vertex stage in the variant of a batch drawn
// with the depth buffer's ordering, as the first frame draws every batch.
struct ShaderPair
{
    QShader vertex;
    QShader fragment;
};

ShaderPair readShaders(const char *vertexName, const char *fragmentName)
{
    const auto read = [](const char *name) {
        QFile file(QStringLiteral(":/qt-project.org/scenegraph/shaders_ng/")
                   + QLatin1String(name) + QStringLiteral(".qsb"));
        return file.open(QIODevice::ReadOnly) ? QShader::fromSerialized(file.readAll()) : QShader();
    };
    return {read(vertexName), read(fragmentName)};
}

constexpr int kGlslVersion = 150;

GLuint compileShader(Gl &gl, GLenum type, const QByteArray &source)
{
    const GLuint shader = gl.glCreateShader(type);
    const char *text = source.constData();
    const GLint length = GLint(source.size());
    gl.glShaderSource(shader, 1, &text, &length);
    gl.glCompileShader(shader);
    return shader;
}

// Links the pair as Qt's OpenGL back-end does: each vertex input bound to its location in the
// shader's description. Zero when Qt's resources lack either stage or the link fails.
GLuint linkProgram(Gl &gl, const ShaderPair &pair)
{
    const QShaderCode vertex = pair.vertex.shader(
        QShaderKey(QShader::GlslShader, QShaderVersion(kGlslVersion), QShader::BatchableVertexShader));
    const QShaderCode fragment =
        pair.fragment.shader(QShaderKey(QShader::GlslShader, QShaderVersion(kGlslVersion)));
    if (vertex.shader().isEmpty() || fragment.shader().isEmpty())
        return 0;
    const GLuint program = gl.glCreateProgram();
    const GLuint stages[] = {compileShader(gl, GL_VERTEX_SHADER, vertex.shader()),
                             compileShader(gl, GL_FRAGMENT_SHADER, fragment.shader())};
    for (GLuint stage : stages)
        gl.glAttachShader(program, stage);
    for (const QShaderDescription::InOutVariable &input :
         pair.vertex.description().inputVariables())
        gl.glBindAttribLocation(program, GLuint(input.location), input.name.constData());
    gl.glLinkProgram(program);
    for (GLuint stage : stages)
        gl.glDeleteShader(stage);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        gl.glDeleteProgram(program);
        return 0;
    }
    return program;
}

// The scene graph's vertex inputs: position and colour or texture coordinate at 0 and 1, and
// the batch's depth order at 7, which it feeds from the same buffer after the vertices.
constexpr GLuint kOrderAttribute = 7;

// GL_PRIMITIVE_RESTART_FIXED_INDEX, GL_PROGRAM_POINT_SIZE, GL_POINT_SPRITE and
// GL_TEXTURE_CUBE_MAP_SEAMLESS: what Qt's back-end enables on every context it makes.
constexpr GLenum kContextCapabilities[] = {0x8D69, 0x8642, 0x8861, 0x884F};

// One quad of each vertex format, its depth order after it, as the scene graph uploads them.
struct ColouredVertex
{
    float x, y;
    unsigned char rgba[4];
};
struct TexturedVertex
{
    float x, y, s, t;
};
struct Vertices
{
    ColouredVertex coloured[4];
    float colouredOrder[4];
    TexturedVertex textured[4];
    float texturedOrder[4];
};

constexpr GLfloat kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// What both draws share: a scissor (the window clips its content), the depth tested.
void setSharedDrawState(Gl &gl)
{
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glDepthMask(GL_TRUE);
    gl.glStencilMask(0xFF);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    gl.glEnable(GL_SCISSOR_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glFrontFace(GL_CCW);
    gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(GL_LESS);
    gl.glDisable(GL_STENCIL_TEST);
    gl.glDisable(GL_POLYGON_OFFSET_FILL);
    gl.glViewport(0, 0, 1, 1);
    gl.glScissor(0, 0, 1, 1);
}

// Blended with the glyphs' colour as the constant, the depth not written, the glyph texture
// on unit 1, filtered linearly and clamped.
void drawTextQuad(Gl &gl, GLuint text, GLuint glyphs)
{
    gl.glEnable(GL_BLEND);
    gl.glBlendFuncSeparate(GL_CONSTANT_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_CONSTANT_COLOR,
                           GL_ONE_MINUS_SRC_COLOR);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    gl.glDepthMask(GL_FALSE);
    gl.glUseProgram(text);
    gl.glUniformMatrix4fv(gl.glGetUniformLocation(text, "ubuf.matrix"), 1, GL_FALSE, kIdentity);
    static constexpr GLfloat kColour[4] = {0, 0, 0, 1};
    gl.glUniform4fv(gl.glGetUniformLocation(text, "ubuf.color"), 1, kColour);
    gl.glUniform1f(gl.glGetUniformLocation(text, "ubuf.alphaMin"), 0.4f);
    gl.glUniform1f(gl.glGetUniformLocation(text, "ubuf.alphaMax"), 0.6f);
    gl.glUniform1f(gl.glGetUniformLocation(text, "ubuf.fontScale"), 1);
    gl.glActiveTexture(GL_TEXTURE1);
    gl.glBindTexture(GL_TEXTURE_2D, glyphs);
    gl.glUniform1i(gl.glGetUniformLocation(text, "_qt_texture"), 1);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_REPEAT);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(TexturedVertex),
                             reinterpret_cast<const void *>(offsetof(Vertices, textured)));
    gl.glVertexAttribPointer(
        1, 2, GL_FLOAT, GL_FALSE, sizeof(TexturedVertex),
        reinterpret_cast<const void *>(offsetof(Vertices, textured) + offsetof(TexturedVertex, s)));
    gl.glVertexAttribPointer(kOrderAttribute, 1, GL_FLOAT, GL_FALSE, sizeof(float),
                             reinterpret_cast<const void *>(offsetof(Vertices, texturedOrder)));
    gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT,
                      reinterpret_cast<const void *>(4 * sizeof(GLushort)));
}

// The opaque rectangles: no blending, the depth written.
void drawRectangleQuad(Gl &gl, GLuint rectangles)
{
    gl.glDisable(GL_BLEND);
    gl.glDepthMask(GL_TRUE);
    gl.glUseProgram(rectangles);
    gl.glUniformMatrix4fv(gl.glGetUniformLocation(rectangles, "ubuf.matrix"), 1, GL_FALSE,
                          kIdentity);
    gl.glUniform1f(gl.glGetUniformLocation(rectangles, "ubuf.opacity"), 1);
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ColouredVertex),
                             reinterpret_cast<const void *>(offsetof(Vertices, coloured)));
    gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ColouredVertex),
                             reinterpret_cast<const void *>(offsetof(Vertices, coloured)
                                                            + offsetof(ColouredVertex, rgba)));
    gl.glVertexAttribPointer(kOrderAttribute, 1, GL_FLOAT, GL_FALSE, sizeof(float),
                             reinterpret_cast<const void *>(offsetof(Vertices, colouredOrder)));
    gl.glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, nullptr);
}

void drawPipelines(Gl &gl, GLuint rectangles, GLuint text)
{
    for (GLenum capability : kContextCapabilities)
        gl.glEnable(capability);
    repointBoundVertexArray(gl);

    // The quads and the indices of the two draws, in one buffer each as the scene graph
    // uploads them.
    const Vertices vertices {{{0, 0, {0, 0, 0, 255}},
                              {1, 0, {0, 0, 0, 255}},
                              {0, 1, {0, 0, 0, 255}},
                              {1, 1, {0, 0, 0, 255}}},
                             {0.5f, 0.5f, 0.5f, 0.5f},
                             {{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}},
                             {0.25f, 0.25f, 0.25f, 0.25f}};
    const GLushort indices[] = {0, 1, 2, 3, 0, 1, 2, 2, 1, 3};
    GLuint buffers[2] = {};
    gl.glGenBuffers(2, buffers);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl.glBufferData(GL_ARRAY_BUFFER, sizeof vertices, &vertices, GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);

    // The glyph caches' textures are one alpha channel, sized to their glyphs: neither side a
    // power of two, which the driver's texture sampling is compiled for.
    GLuint glyphs = 0;
    gl.glGenTextures(1, &glyphs);
    gl.glBindTexture(GL_TEXTURE_2D, glyphs);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 67, 43, 0, GL_ALPHA, GL_UNSIGNED_BYTE, nullptr);
    gl.glBindTexture(GL_TEXTURE_2D, 0);

    setSharedDrawState(gl);
    for (GLuint attribute : {0u, 1u, kOrderAttribute})
        gl.glEnableVertexAttribArray(attribute);

    if (text)
        drawTextQuad(gl, text, glyphs);
    if (rectangles)
        drawRectangleQuad(gl, rectangles);

    // The driver compiles at the draws and writes its cache behind them; the drawing is
    // ended before the objects go.
    gl.glFinish();
    gl.glUseProgram(0);
    for (GLuint attribute : {0u, 1u, kOrderAttribute})
        gl.glDisableVertexAttribArray(attribute);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.glDeleteBuffers(2, buffers);
    gl.glDeleteTextures(1, &glyphs);
}

bool isSoftwareMesa(Gl &gl)
{
    const auto *version = reinterpret_cast<const char *>(gl.glGetString(GL_VERSION));
    const auto *renderer = reinterpret_cast<const char *>(gl.glGetString(GL_RENDERER));
    return version && renderer && std::strstr(version, "Mesa")
        && std::strstr(renderer, "llvmpipe");
}

// The driver keeps no cache when told so (its names for true): nothing drawn here would reach
// the render thread.
bool driverCacheDisabled()
{
    for (const char *name : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"}) {
        const QByteArray value = qgetenv(name).trimmed().toLower();
        if (value == "1" || value == "true" || value == "y" || value == "yes")
            return true;
    }
    return false;
}

// The pipeline a thread draws on a context of its own.
enum class FirstFramePipeline { Rectangles, Text };

// On a pbuffer and context of the window's configuration, current on the calling thread
// only while it draws; whether the pipeline was drawn.
bool drawOnOwnContext(const Glx &glx, _XDisplay *display, void *config, FirstFramePipeline pipeline)
{
    constexpr int kPbuffer[] = {kGlxPbufferWidth, 1, kGlxPbufferHeight, 1, kGlxLargestPbuffer,
                                kGlxFalse, kGlxPreservedContents, kGlxFalse, kGlxNone};
    const unsigned long pbuffer = glx.createPbuffer(display, config, kPbuffer);
    if (!pbuffer)
        return false;
    // The version Qt asks for by default: Mesa gives its highest compatibility context.
    constexpr int kContext[] = {kGlxContextMajorVersion, 2, kGlxContextMinorVersion, 0, kGlxNone};
    void *context = glx.createContext(display, config, nullptr, kGlxTrue, kContext);
    bool drew = false;
    if (context && glx.makeCurrent(display, pbuffer, pbuffer, context)) {
        Gl gl;
        if (gl.resolve(glx.procAddress) && isSoftwareMesa(gl)) {
            // The glyphs' texture is an alpha one on a compatibility context: the text's
            // fragment stage is the one that reads alpha.
            const GLuint program = pipeline == FirstFramePipeline::Rectangles
                ? linkProgram(gl, readShaders("vertexcolor.vert", "vertexcolor.frag"))
                : linkProgram(gl,
                              readShaders("hiqsubpixeldistancefieldtext.vert",
                                          "hiqsubpixeldistancefieldtext_a.frag"));
            if (program) {
                if (pipeline == FirstFramePipeline::Rectangles)
                    drawPipelines(gl, program, 0);
                else
                    drawPipelines(gl, 0, program);
                gl.glDeleteProgram(program);
                drew = true;
            }
        }
        glx.makeCurrent(display, 0, 0, nullptr);
    }
    if (context)
        glx.destroyContext(display, context);
    glx.destroyPbuffer(display, pbuffer);
    return drew;
}

} // namespace

bool compileFirstFramePipelines(_XDisplay *display)
{
    Glx glx;
    if (!display || driverCacheDisabled() || !glx.resolve())
        return false;
    int count = 0;
    void **configs
        = glx.chooseConfig(display, glx.defaultScreen(display), kWindowConfiguration, &count);
    if (!configs)
        return false;
    void *config = count > 0 ? configs[0] : nullptr;
    glx.free(configs);
    // A pbuffer of a configuration that has none is an X error, which Xlib's default handler
    // answers by ending the program: the driver is not known to be Mesa's before a context is
    // current, and another's first window configuration may draw to windows only.
    int drawables = 0;
    if (!config || glx.configAttribute(display, config, kGlxDrawableType, &drawables) != 0
        || !(drawables & kGlxPbufferBit))
        return false;
    // The driver compiles a draw's shaders on the thread that draws, one after the other: the
    // two pipelines took some 70 ms of one core while the window's threads waited for them,
    // and each on a thread of its own they take the time of the longer.
    bool rectanglesDrawn = false;
    std::thread rectangles([&] {
        rectanglesDrawn = drawOnOwnContext(glx, display, config, FirstFramePipeline::Rectangles);
    });
    (void)drawOnOwnContext(glx, display, config, FirstFramePipeline::Text);
    rectangles.join();
    return rectanglesDrawn;
}
