#pragma once

// The textures that Qt Quick's software scene graph makes for images (an Image's picture, a
// thumbnail from an image provider) stay in its render context's cache when that context is
// let go with the last window: its invalidation keeps them, unlike the other scene graphs',
// and the context's end drops the cache without deleting them.

class QQuickWindow;

namespace ui {

// Deletes what the cache of window's render context still holds when that context is
// invalidated under the software scene graph; does nothing under the others, whose
// invalidation frees their textures itself. Call once per render context, before its end:
// the software scene graph has one for all windows.
void freeImageTexturesWithSceneGraph(QQuickWindow *window);

} // namespace ui
