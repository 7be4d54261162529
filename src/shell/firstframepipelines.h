#pragma once

struct _XDisplay;

// Under Mesa's software driver, every pipeline's shaders are compiled by LLVM at its first
// draw, and a first start finds no compiled copy in the driver's shader cache: the main
// window's first frame compiled its two pipelines (the rectangles' vertex colours and the
// text's distance fields) on the render thread, about 65 ms while the main thread waited for
// that frame.
//
// Drawn here once, each pipeline on a context of its own thread (this one and one it starts
// and ends) with the window's configuration, the scene graph's own shaders (read from Qt's
// resources) with the state, vertex layout and texture kind the first frame draws them
// with, so that the driver compiles the same variants and writes them to its cache, where
// the render thread's first frame finds them. Nothing is written but by the driver itself,
// under its own keys. Only Mesa's software OpenGL with its shader cache on is drawn on; the
// contexts and their drawables are gone, and nothing is current on either thread, when it
// returns. Returns whether it drew the rectangles.
bool compileFirstFramePipelines(_XDisplay *display);
