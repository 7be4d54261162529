#pragma once

// The worker-side steps that the pen operations share, and the copying of items that the
// GUI thread prepares before posting. Everything taking a Scene runs on its worker thread.

#include "scene/items/line.h"
#include "scene/items/sceneitem.h"

#include "crdt/id.h"

#include <QImage>
#include <QList>
#include <QPointF>

class Scene;
class SceneImageItem;

namespace scenepen {

// A drawn stroke keeps fewer points than this after simplification.
inline constexpr int maxDrawnLinePoints = 29990;

// Adds a drawn stroke to the layer as one undo step; true when the area must be repainted
// at once (a stroke too long to keep, a toggled checkbox, anchors being shown).
bool addDrawingLineToScene(Scene *scene, crdt::Id layerId, const Line &line);

// Makes the topmost image of the layer under point its only selected item, when the pixel
// under point is not transparent.
bool selectImageAt(Scene *scene, QPointF point, int layerIndex);

// True when point (in the coordinates of the image's node) falls on a pixel of the picture
// that is not fully transparent; true as well for an empty rectangle or a picture that
// cannot be had.
bool containsOpaquePixel(SceneImageItem &image, QPointF point);

// Equal to 1 within one part in 10^12.
bool isUnitScale(double scale);

// Copies of the items without ids, so that the scene gives them new ones, scaled about the
// scene origin unless the scale is 1.
QList<SceneItemPtr> preparedCopies(const QList<SceneItemPtr> &items, double scaleFactor);

} // namespace scenepen
