#pragma once

// What a text item asks of the page that holds it: repaints, the page's bounds and layout
// preference, its image table, and the bounds of the node whose glyph range follows the
// text. The scene implements it; the text reaches its page only through this, so that the
// text builds on nothing of the model above it and an item on no page (one a page reader
// builds, or a test's) simply has no host.

#include "scene/text/scenetextitem.h"

#include "crdt/id.h"

#include <QRectF>

class Scene;
class SceneResourceManager;

namespace scene {

class ITextHost
{
public:
    virtual ~ITextHost() = default;

    // The page, for the callers above the model that reach it through its text.
    virtual Scene *textScene() = 0;
    // In page coordinates.
    virtual void markTextDirty(const QRectF &pageArea) = 0;
    // The pending lines below the text reach no further than the bottom of these.
    virtual QRectF pageBounds() const = 0;
    // None for any text but the page's root text.
    virtual SceneTextItem::PreferredLayout layoutPreferenceFor(const SceneTextItem &text) const = 0;
    virtual SceneResourceManager &textImages() = 0;
    // A glyph range that node holds moved over the text: the node's bounds follow it, and
    // the area it covered before and after (page coordinates) is repainted.
    virtual void glyphRangeMoved(crdt::Id node, const QRectF &area) = 0;
};

} // namespace scene
