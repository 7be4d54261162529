#pragma once

// The text-bound highlights of copied, cut or moved text travel with it: they are taken
// out of a text range as free copies with positions relative to the range's start, and made
// again, bound to the new characters, where the text was inserted. Free functions on the
// scene's worker thread; they keep nothing between calls.

#include "scene/text/sceneglyphrange.h"

#include "crdt/id.h"

#include <QList>

#include <memory>

class Scene;

// One layer's share of copied highlights.
struct ClipboardGlyphs
{
    // Free copies: bound to no text, without rectangles, start relative to the range.
    QList<std::shared_ptr<SceneGlyphRangeItem>> glyphs;
    crdt::Id layerId;
};

// The highlights placed directly in the visible layers that overlap [start, end) of the
// root text, one entry per layer that gave any, in layer order.
QList<ClipboardGlyphs> extractGlyphs(const Scene *scene, int start, int end);
// Makes the highlights again for text that now begins at position, one undoable action per
// entry: in the source layer when keepSourceLayer is set and the scene still has it, else
// in the current layer. Refused, with a warning, on a scene without root text.
void insertGlyphs(const QList<ClipboardGlyphs> &glyphs, Scene *scene, int position,
                  bool keepSourceLayer);
