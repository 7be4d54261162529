#pragma once

// Erasing with a stroke. Within one layer the eraser finds what lies under the stroke: a
// highlight over text (a glyph range) goes whole when most of it is covered, a stroke is
// replaced by its parts outside the eraser, anything else stays. The same module removes,
// as one undo step, every item of a layer that passes a filter (clearing a layer's strokes,
// deleting a layer).
//
// Everything runs on the scene's worker thread; nothing is kept between calls.

#include "scene/items/line.h"
#include "scene/items/sceneitem.h"

#include "crdt/id.h"

#include <functional>
#include <optional>
#include <vector>

class Scene;
class SceneMacroAction;
class SceneTreeNode;

namespace scene::eraser {

struct Hit
{
    SceneItemPtr item;
    // The parts of a hit line that stay; empty for a glyph range and for a line wholly
    // under the eraser.
    std::vector<Line> sections;
    // The next hit of the same node stands right after this item in its sequence.
    bool batched = false;
};

// The hits of one node, in the order of its item sequence.
struct Group
{
    SceneTreeNode *node = nullptr;
    std::vector<Hit> hits;
};

using ItemFilter = std::function<bool(const SceneItem &)>;

// Nothing for a stroke too long to erase with (more than 30,000 points); else the stroke
// thinned to what changes its outline.
std::optional<Line> prepareEraserLine(const Line &line);

// True when the edit was pushed as one undo step, and for a line without points; false
// when nothing lies under the line or the stack refused the edit.
bool eraseLine(Scene *scene, crdt::Id layerId, const Line &line);

// The layer's node first, then its groups depth first, a parent before its children.
std::vector<Group> search(Scene *scene, crdt::Id layerId, const Line &line);

// Removes every item of the layer that the filter accepts (an empty filter accepts all),
// and the groups left empty, as one undo step; false when nothing was pushed.
bool eraseItemsWithLine(Scene *scene, crdt::Id layerId, ItemFilter filter);

// The actions of eraseItemsWithLine, appended to macro for the caller to push.
void createEraseItemsActions(Scene *scene, crdt::Id layerId, SceneMacroAction *macro,
                             ItemFilter filter);

} // namespace scene::eraser
