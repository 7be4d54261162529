#pragma once

// The one place that reaches Qt Quick's private render-loop class: whether the loop that
// runs the scene graph is of a class (or derived from one) named className.
namespace sceneview::impl {
bool sceneGraphRenderLoopInherits(const char *className);
}
