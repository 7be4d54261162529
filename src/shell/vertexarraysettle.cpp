#include "vertexarraysettle.h"

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

// Mesa turns an object to its per-attribute layout after four respecifications that reach a
// draw; a few more leave room for a later version that counts one or two more.
constexpr int kRespecifications = 8;

// No primitive type has this value: a draw with it is refused.
constexpr GLenum kNoPrimitive = 0xFFFF;

bool isMesa(QOpenGLFunctions *gl)
{
    const auto *version = reinterpret_cast<const char *>(gl->glGetString(GL_VERSION));
    return version && QByteArray(version).contains("Mesa");
}

// On the render thread, with the window's context current. The object bound then is the one
// the scene graph draws with: with a compatibility context, as Mesa gives, the default one.
void respecifyBoundVertexArray(QOpenGLFunctions *gl)
{
    GLint attributeCount = 0;
    gl->glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributeCount);
    // The scene graph's materials use the first eight attributes at most.
    if (attributeCount <= 8)
        return;
    const GLuint unused = GLuint(attributeCount - 1);
    GLint arrayBuffer = 0;
    gl->glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);

    GLuint buffer = 0;
    gl->glGenBuffers(1, &buffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    constexpr GLsizeiptr kBufferBytes = 64;
    gl->glBufferData(GL_ARRAY_BUFFER, kBufferBytes, nullptr, GL_STATIC_DRAW);
    gl->glEnableVertexAttribArray(unused);
    for (int i = 0; i < kRespecifications; ++i) {
        // A new offset each time is a respecification; the draw that follows is refused by
        // its mode, after the object has been brought up to date, so nothing is drawn and no
        // program is needed or compiled for it.
        gl->glVertexAttribPointer(unused, 4, GL_FLOAT, GL_FALSE, 0,
                                  reinterpret_cast<const void *>(quintptr(4 * (i % 2))));
        gl->glDrawArrays(kNoPrimitive, 0, 0);
    }
    gl->glDisableVertexAttribArray(unused);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glVertexAttribPointer(unused, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl->glDeleteBuffers(1, &buffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    // The refused draws left their error; nothing of the scene graph's is pending before its
    // first frame.
    while (gl->glGetError() != GL_NO_ERROR) {
    }
}

} // namespace

void settleVertexArrayLayoutBeforeFirstFrame(QQuickWindow *window)
{
    if (!window || QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL)
        return;
    // Each time: a window whose graphics are set up again has a new context and a new object.
    QObject::connect(
        window, &QQuickWindow::sceneGraphInitialized, window,
        [] {
            QOpenGLContext *context = QOpenGLContext::currentContext();
            if (!context || context->isOpenGLES() || !isMesa(context->functions()))
                return;
            respecifyBoundVertexArray(context->functions());
        },
        Qt::DirectConnection);
}

bool VertexArraySettler::eventFilter(QObject *watched, QEvent *event)
{
    // Shown before its graphics are set up; the settling stays connected for every later
    // set-up of the window's graphics, so it is connected once.
    static constexpr char kSettled[] = "_qz_vertexArraySettled";
    if (event->type() == QEvent::Show) {
        if (auto *window = qobject_cast<QQuickWindow *>(watched);
            window && !window->property(kSettled).toBool()) {
            window->setProperty(kSettled, true);
            settleVertexArrayLayoutBeforeFirstFrame(window);
        }
    }
    return QObject::eventFilter(watched, event);
}
