#pragma once

// The one place that reaches Qt Quick's private render-loop class and the window system's
// pending repaint.

class QWindow;

namespace sceneview::impl {

// Whether the loop that runs the scene graph is of a class (or derived from one) named
// className.
bool sceneGraphRenderLoopInherits(const char *className);

// Delivers the window's pending repaint request now rather than when the window system's
// timer that gathers such requests fires, and stops that timer, so that the request is
// delivered once. False when no request was pending.
bool deliverPendingUpdateRequest(QWindow *window);

} // namespace sceneview::impl
