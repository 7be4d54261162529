#pragma once

// Which scene items belong together, judged from their geometry alone: the points of a
// stroke, the corners of an image, with items inside groups at their scene positions. The
// anchor manager asks it which handwriting to gather into one anchored group and where a
// set of strokes lies with respect to the text.
//
// Free functions without state, apart from one switch read once per process: while
// ANCHORING_EXCLUDE_ERASER is set, eraser strokes take no part.

#include "scene/items/sceneitem.h"

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <optional>

namespace ProximityChecker {

struct Cluster
{
    // In the order of the list they were clustered from.
    QList<SceneItemPtr> items;
    QRectF bounds;

    // Some item of the cluster is near some item of the list.
    bool isNearAny(const QList<SceneItemPtr> &others, double threshold) const;
};

// Items near one another, directly or through a chain of near items. Glyph ranges never
// take part, groups not while skipGroups is 1.
QList<Cluster> clusterItems(const QList<SceneItemPtr> &items, double threshold, int skipGroups);
// The weighted centre of the items' ink: points beyond 50 units left or right of body weigh
// less the further out they lie. The centre of body when the items have no geometry.
QPointF findGravity(const QList<SceneItemPtr> &items, const QRectF &body);

bool isNear(const SceneItem *a, const SceneItem *b, double threshold);
bool isNearAny(const SceneItem *item, const QList<SceneItemPtr> &items, double threshold);

// The item's points in its own coordinates.
QPolygonF gatherGeometry(const SceneItem &item);
bool contributesGeometry(const SceneItem &item);
int geometryPointCount(const SceneItem &item);
// How far a stroke's ink reaches beyond its points.
double strokeMargin(const SceneItem &item);
// The circle that stands for an item smaller than 10 mm both ways.
std::optional<double> compactRadius(const QRectF &rect, const SceneItem &item);
// The gap allowed between the circles is the threshold when one lies straight above the
// other, growing to twice it when they lie side by side.
bool circlesNear(QPointF a, double radiusA, QPointF b, double radiusB, double threshold);
// The outline comes back near its start.
bool isClosedShape(const QPolygonF &points);
// At least half of the points, shifted, lie inside the outline (and at least one does).
bool enclosesHalf(const QPolygonF &outline, const QPolygonF &points, QPointF shift);

} // namespace ProximityChecker
