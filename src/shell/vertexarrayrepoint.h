#pragma once

#include <QtGui/qopengl.h>

#include <QtGlobal>

// Mesa turns a vertex array object to its per-attribute layout after four redefinitions of an
// attribute that reach a draw; a few more leave room for a later version that counts one or
// two more.
// Shared by the window's settling and the first frame's pipelines drawn ahead of it, so that
// both draw with the one layout.
template <typename Gl>
void repointBoundVertexArray(Gl &gl)
{
    constexpr int kRedefinitions = 8;
    // No primitive type has this value: a draw with it is refused.
    constexpr GLenum kNoPrimitive = 0xFFFF;
    GLint attributeCount = 0;
    gl.glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributeCount);
    // The scene graph's materials use the first eight attributes at most.
    if (attributeCount <= 8)
        return;
    const GLuint unused = GLuint(attributeCount - 1);
    GLint arrayBuffer = 0;
    gl.glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);

    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    constexpr GLsizeiptr kBufferBytes = 64;
    gl.glBufferData(GL_ARRAY_BUFFER, kBufferBytes, nullptr, GL_STATIC_DRAW);
    gl.glEnableVertexAttribArray(unused);
    for (int i = 0; i < kRedefinitions; ++i) {
        // A new offset each time redefines the attribute; the draw that follows is refused by
        // its mode, after the object has been brought up to date, so nothing is drawn and no
        // program is needed or compiled for it.
        gl.glVertexAttribPointer(unused, 4, GL_FLOAT, GL_FALSE, 0,
                                 reinterpret_cast<const void *>(quintptr(4 * (i % 2))));
        gl.glDrawArrays(kNoPrimitive, 0, 0);
    }
    gl.glDisableVertexAttribArray(unused);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glVertexAttribPointer(unused, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl.glDeleteBuffers(1, &buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    // The refused draws left their error; nothing of the caller's is pending after this.
    while (gl.glGetError() != GL_NO_ERROR) {
    }
}
