#include "vertexarraysettle.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// What the render thread saw of the context's state around the settling, read with the
// context current right before and right after it.
struct VertexArrayState
{
    bool read = false;
    GLint arrayBuffer = 0;
    GLint lastAttributeEnabled = 0;
    GLenum error = GL_NO_ERROR;
};

VertexArrayState readState()
{
    VertexArrayState state;
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context)
        return state;
    QOpenGLFunctions *gl = context->functions();
    state.error = gl->glGetError();
    gl->glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &state.arrayBuffer);
    GLint attributes = 0;
    gl->glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    gl->glGetVertexAttribiv(GLuint(attributes - 1), GL_VERTEX_ATTRIB_ARRAY_ENABLED,
                            &state.lastAttributeEnabled);
    state.read = true;
    return state;
}

// The settling runs on the window's context before its first frame: the scene graph must
// find the context as it left it (no attribute of the settling's left on, its buffer binding
// back, no error of the refused draws pending for the scene graph's own error checks), and
// the window draws what it shows.
TEST(VertexArraySettle, leavesTheContextAsItWasAndTheWindowDrawsItsItems)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "Window { width: 120; height: 80; color: \"white\"\n"
                      "  Rectangle { x: 20; y: 20; width: 40; height: 40; color: \"#ff0000\" }\n"
                      "  Text { x: 70; y: 20; text: \"Ab\"; font.pixelSize: 20 } }\n",
                      QUrl(QStringLiteral("qrc:/settle.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_NE(window, nullptr) << component.errorString().toStdString();
    ASSERT_EQ(QQuickWindow::graphicsApi(), QSGRendererInterface::OpenGL);

    auto before = std::make_shared<VertexArrayState>();
    auto after = std::make_shared<VertexArrayState>();
    // Connected around the settling's own slot, so they run right before and after it. A
    // buffer of the test's is bound before, so that a binding left at none would show.
    auto buffer = std::make_shared<GLuint>(0);
    QObject::connect(
        window, &QQuickWindow::sceneGraphInitialized, window,
        [before, buffer] {
            if (QOpenGLContext *context = QOpenGLContext::currentContext()) {
                context->functions()->glGenBuffers(1, buffer.get());
                context->functions()->glBindBuffer(GL_ARRAY_BUFFER, *buffer);
            }
            *before = readState();
        },
        Qt::DirectConnection);
    settleVertexArrayLayoutBeforeFirstFrame(window);
    QObject::connect(
        window, &QQuickWindow::sceneGraphInitialized, window,
        [after, buffer] {
            *after = readState();
            if (QOpenGLContext *context = QOpenGLContext::currentContext()) {
                context->functions()->glBindBuffer(GL_ARRAY_BUFFER, 0);
                context->functions()->glDeleteBuffers(1, buffer.get());
            }
        },
        Qt::DirectConnection);

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QImage frame;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            frame = window->grabWindow();
            return !frame.isNull() && frame.pixelColor(40, 40) == QColor(0xff, 0, 0);
        },
        60000))
        << "the rectangle was not drawn";

    ASSERT_TRUE(before->read);
    ASSERT_TRUE(after->read);
    EXPECT_EQ(after->error, GLenum(GL_NO_ERROR));
    EXPECT_NE(before->arrayBuffer, 0);
    EXPECT_EQ(after->arrayBuffer, before->arrayBuffer);
    EXPECT_EQ(after->lastAttributeEnabled, before->lastAttributeEnabled);
    EXPECT_EQ(frame.pixelColor(5, 5), QColor(Qt::white));
    // The text's glyphs are drawn: some pixel in its box is dark.
    bool textDrawn = false;
    for (int y = 20; y < 50 && !textDrawn; ++y) {
        for (int x = 70; x < 115 && !textDrawn; ++x)
            textDrawn = frame.pixelColor(x, y).lightness() < 100;
    }
    EXPECT_TRUE(textDrawn);
}

} // namespace
