#pragma once

#include <QObject>

class QQuickWindow;

// Mesa's OpenGL maps the vertex arrays of a vertex array object to the driver's vertex
// buffers in one of two ways: interleaved attributes of one buffer merged into one vertex
// buffer, until the object has had an attribute redefined a few times, and each attribute a
// vertex buffer of its own from then on. The scene graph redefines the attributes of its one
// object for every batch, so the switch comes within the first frames, and every pipeline
// drawn before it gets a second vertex-fetch program after it: under the software driver a
// second shader compile for each, two of them in the first two frames at a first start
// (about 15 ms each).
//
// Once the window's graphics are set up, and before its first frame, the object the window
// draws with has an attribute redefined that many times, one the scene graph never uses, so
// that the first frame already draws with the layout every later frame uses. The attribute is
// left disabled and the buffer binding as it was. Only Mesa's OpenGL is touched; any other
// driver or graphics interface is left alone.
void settleVertexArrayLayoutBeforeFirstFrame(QQuickWindow *window);

// Installed on the application: every Qt Quick window the program shows (the main window, a
// document's own window) is settled so before its first frame. Each window has a context of
// its own; one left to switch inside its first frames would compile the programs of the
// merged layout as well, which the main window no longer leaves in the shader cache.
class VertexArraySettler : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
