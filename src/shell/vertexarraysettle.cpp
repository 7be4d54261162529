#include "vertexarraysettle.h"
#include "vertexarrayrepoint.h"

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

bool isMesa(QOpenGLFunctions *gl)
{
    const auto *version = reinterpret_cast<const char *>(gl->glGetString(GL_VERSION));
    return version && QByteArray(version).contains("Mesa");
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
            // On the render thread, with the window's context current. The object bound then
            // is the one the scene graph draws with: with a compatibility context, as Mesa
            // gives, the default one.
            repointBoundVertexArray(*context->functions());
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
