/*
 * Copies, moves, compares and hit-tests images on the page. The place of an image is its rect
 * mapped through its transform, and moving it changes the transform alone. Tests against a region
 * use the visible pixels if the picture is already decoded and has an alpha channel, and otherwise
 * the placed quad. The decoded picture and its content region are caches that travel with a copy.
 */
#include "scene/model/sceneitem-image.h"

#include "items/sceneitem-log.h"
#include "model/imagequad.h"

#include "shared/log.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using PlacedQuad = ImageCorners;

// The corners must stay in order around the quad: rectIntersectsQuad() takes neighbouring entries
// as edges.
PlacedQuad placedQuad(const ImageBounds &bounds)
{
    const QRectF &rect = bounds.rect;
    return {bounds.transform.map(rect.topLeft()), bounds.transform.map(rect.topRight()),
            bounds.transform.map(rect.bottomRight()), bounds.transform.map(rect.bottomLeft())};
}

// Overlap of the projections onto axis; touching intervals do not overlap.
bool projectionsOverlap(const ImageCorners &a, const ImageCorners &b, QPointF axis)
{
    const auto [aMin, aMax] = quadCornerProjectionRange(axis, a);
    const auto [bMin, bMax] = quadCornerProjectionRange(axis, b);
    return aMax > bMin && bMax > aMin;
}

// A separating-axis test: the quad's axis-aligned bounds, then the normals of its first
// two edges. The rectangle's corners are QRect's, right = left + width - 1.
bool rectIntersectsQuad(const QRect &rect, const PlacedQuad &quad)
{
    const ImageCorners corners = {QPointF(rect.topLeft()), QPointF(rect.topRight()),
                                  QPointF(rect.bottomRight()), QPointF(rect.bottomLeft())};
    if (!projectionsOverlap(corners, quad, QPointF(1, 0))
        || !projectionsOverlap(corners, quad, QPointF(0, 1)))
        return false;
    // Opposite edges of a mapped rectangle are parallel as long as the transform is affine, so the
    // normals of two neighbouring edges cover all four.
    for (int edge = 0; edge < 2; ++edge) {
        const QPointF along = quad[edge + 1] - quad[edge];
        if (!projectionsOverlap(corners, quad, QPointF(-along.y(), along.x())))
            return false;
    }
    return true;
}

} // namespace

SceneImageItem::SceneImageItem() : SceneItem(SceneItem::Image) { }

SceneImageItem::SceneImageItem(const crdt::LwwRegister<QUuid> &image, const ImageBounds &placement,
                               crdt::Id placementTimestamp)
    : SceneItem(SceneItem::Image),
      imageRef(image),
      bounds(placement),
      boundsTimestamp(placementTimestamp)
{ }

// Takes over the scene pointer and both caches. The content region is held in picture pixels, so
// it stays valid for a copy that is later moved or scaled.
SceneImageItem::SceneImageItem(const SceneImageItem &other)
    : SceneItem(other),
      imageRef(other.imageRef),
      bounds(other.bounds),
      boundsTimestamp(other.boundsTimestamp),
      m_scene(other.m_scene),
      m_image(other.m_image),
      m_contentRegion(other.m_contentRegion)
{ }

SceneImageItem::~SceneImageItem() = default;

std::shared_ptr<SceneItem> SceneImageItem::clone() const
{
    // The copy shares the decoded picture instead of decoding it again.
    loadPicture();
    return std::shared_ptr<SceneImageItem>(new SceneImageItem(*this));
}

// The upright box around the placed image: a 10 by 10 image turned by 45 degrees gives a box about
// 14.1 wide.
QRectF SceneImageItem::boundingRect() const
{
    return bounds.transform.mapRect(bounds.rect);
}

bool SceneImageItem::contains(const QPointF &point) const
{
    // inverted() gives the identity for a transform that cannot be inverted.
    return bounds.rect.contains(bounds.transform.inverted().map(point));
}

// Computed at the first call and kept; a later call returns the same region whatever picture it is
// given.
const QRegion &SceneImageItem::contentRegion(const QImage &picture) const
{
    if (!m_contentRegion) {
        LOG_DEBUG(lcSceneItem, "Computing image content bounds");
        // A coarse copy is enough to tell a transparent border from the picture.
        m_contentRegion = coarseAlphaRegion(picture);
    }
    return *m_contentRegion;
}

// Accepts an image only if no part of it lies outside the region. The steps go from cheap to
// costly: the bounding box, then the visible pixels, then the quad against what the region leaves
// uncovered.
bool SceneImageItem::isInRegion(const QRegion &region) const
{
    QElapsedTimer timer;
    timer.start();
    const auto decide = [&timer](bool accept) {
        LOG_INFO(lcSceneItem, "SceneImageItem::isInRegion: {} (duration={:f} ms)",
                 accept ? "accept" : "reject", static_cast<double>(timer.nsecsElapsed()) / 1e6);
        return accept;
    };

    const PlacedQuad quad = placedQuad(bounds);
    const QRect aligned = quadBoundingRect(quad).toAlignedRect();
    if (!region.intersects(aligned))
        return decide(false);

    // Never decodes: a picture not decoded yet counts as opaque.
    const QImage picture
        = m_image.loaded.load(std::memory_order_acquire) ? m_image.image : QImage();
    if (!picture.isNull() && picture.hasAlphaChannel()) {
        const QRegion &content = contentRegion(picture);
        // An empty content region would have nothing outside any region and be accepted at once,
        // so a picture found to be fully transparent is judged by its quad instead.
        if (!content.isEmpty()) {
            const QRectF &rect = bounds.rect;
            // Maps pixels to the rect first and then to the page. For a picture 200 pixels wide
            // over a rect from -0.5 to 0.5 the scale is 0.005, and pixel column 100 lands on 0,
            // the middle.
            const QTransform pixelsToPage
                = QTransform(rect.width() / picture.width(), 0, 0, rect.height() / picture.height(),
                             rect.x(), rect.y())
                * bounds.transform;
            return decide(pixelsToPage.map(content).subtracted(region).isEmpty());
        }
    }

    // Only the parts of the box that the region misses are checked. Those in the empty corners
    // around a turned image do not touch the quad and do no harm.
    const QRegion outside = QRegion(aligned).subtracted(region);
    for (const QRect &rect : outside) {
        if (rectIntersectsQuad(rect, quad))
            return decide(false);
    }
    return decide(true);
}

// A rough test on the rounded bounding box: a region in an empty corner beside a turned image
// counts as a hit.
bool SceneImageItem::intersectsRegion(const QRegion &region) const
{
    return region.intersects(boundingRect().toRect());
}

void SceneImageItem::translate(const QPointF &offset)
{
    // Multiplied on the right, the offset applies after the present transform and so is in page
    // units, not scaled or turned with the image. The timestamp stays as it was.
    bounds.transform = bounds.transform * QTransform::fromTranslate(offset.x(), offset.y());
}

// A stamp with counter 0 changes the placement but keeps the old timestamp.
void SceneImageItem::transform(const QTransform &transform, crdt::Id stamp)
{
    bounds.transform = bounds.transform * transform;
    if (stamp.counter() != 0)
        boundsTimestamp = stamp;
}

// Timestamps count as well as values, so two images in the same place differ if they were placed
// by different edits. The caches and the scene are not compared.
bool SceneImageItem::isEqual(const SceneItem &other) const
{
    const SceneImageItem *image = asImageItem(&other);
    return image && imageRef.timestamp == image->imageRef.timestamp
        && imageRef.value == image->imageRef.value && boundsTimestamp == image->boundsTimestamp
        && bounds.rect == image->bounds.rect && bounds.transform == image->bounds.transform;
}
