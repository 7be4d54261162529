#pragma once

// Selecting, hit-testing, inserting, deleting and transforming the strokes and images of one
// layer of a page. A selection lives in two places kept in step: each tree node's list of
// selected items, and the participant's per-layer records, which hold the ids and a
// snapshot of every selected item taken when it was selected. A committed transform deletes
// the selected items and appends transformed copies of the snapshots, so one undoable
// action replaces the old items by new ones.
//
// Free functions on the scene's worker thread; they keep no state of their own. A layer
// index is a position in Scene::layerStates.

#include "scene/items/line.h"
#include "scene/items/sceneitem.h"
#include "scene/model/insertedimages.h"
#include "scene/model/scenetreenode.h"

#include "crdt/id.h"

#include <QList>
#include <QPointF>
#include <QTransform>

#include <functional>
#include <optional>

class Scene;

namespace scene::itemselection {

// region in scene coordinates; test 1 takes items that touch it, any other value items
// that lie inside it; toggle flips the selected state of the items hit.
using SelectionCriteria = SceneTreeNode::RegionRequest;

// The topmost selectable item under point in the layer (without one: in the last visible
// layer that has one), searching the layer and its direct groups; null when none.
SceneItem *itemAt(Scene *scene, QPointF point, std::optional<crdt::Id> layer,
                  const std::function<bool(SceneItem *)> &accept);
bool clearSelection(Scene *scene);
bool selectArea(Scene *scene, int layerIndex, const SelectionCriteria &criteria);
// The items wholly inside a lasso drawn as a line.
bool selectInsideLine(Scene *scene, int layerIndex, const Line &line);
// The text of the page's document background under a line: glyphsSelected with what was
// hit, then areaSelected for layer 0 with its rectangle (null when nothing was).
void selectGlyphsWithLine(Scene *scene, const Line &line);
// Pasted items centred on position, appended to the layer and selected, as one undo step.
bool addAndSelectLines(Scene *scene, int layerIndex, QPointF position, QList<SceneItemPtr> items);
bool deleteSelection(Scene *scene, int layerIndex);
// Announces where the selection would lie; changes nothing.
void previewSelectionTransform(Scene *scene, int layerIndex, const QTransform &transform);
// transform acts in scene coordinates; one undo step, merged with the paste it follows.
bool transformSelection(Scene *scene, int layerIndex, const QTransform &transform);
// Declared below the anchors, which keep the images of the handwriting they paste as well.
using scene::persistInsertedImages;

} // namespace scene::itemselection
