#pragma once

// A picture placed on a page: the key of the picture in the scene's image table, as a
// last-writer-wins value, and its placement, whose timestamp orders concurrent moves. The
// decoded picture is cached in the item once the image table has read it.
//
// The item is edited on its scene's worker thread while tile jobs paint it: the picture
// cache is filled under the image table's lock and is safe to share; the cached content
// region of the region test is not, and is used on the worker thread only.

#include "scene/items/sceneitem.h"
#include "scene/items/sceneresource.h"
#include "scene/model/sceneimageitem-bounds.h"

#include "crdt/id.h"
#include "crdt/lwwregister.h"

#include <QImage>
#include <QRegion>
#include <QUuid>

#include <memory>
#include <optional>

class SceneImageItem : public SceneItem
{
public:
    // A null picture key, the null rectangle and the identity transform.
    SceneImageItem();
    SceneImageItem(const crdt::LwwRegister<QUuid> &image, const ImageBounds &placement,
                   crdt::Id placementTimestamp);
    ~SceneImageItem() override;

    crdt::LwwRegister<QUuid> imageRef;
    ImageBounds bounds;
    // The edit that last changed the bounds.
    crdt::Id boundsTimestamp;

    // The picture from the scene's image table; null without a scene or when the table
    // cannot give it.
    QImage image() { return loadPicture(); }
    Scene *scene() const { return m_scene; }

    std::shared_ptr<SceneItem> clone() const override;
    // The picture into the rectangle, or its outline around a placeholder when there is
    // no picture.
    void paint(SceneRenderContext &context) override;
    // The placed quad's axis-aligned bounds.
    QRectF boundingRect() const override;
    bool isSelectable() const override { return true; }
    bool contains(const QPointF &point) const override;
    // Only the picture's opaque part counts when it has transparency and is already
    // decoded; the test never decodes a picture.
    bool isInRegion(const QRegion &region) const override;
    bool intersectsRegion(const QRegion &region) const override;
    // Applied after the current transform, in page coordinates.
    void translate(const QPointF &offset) override;
    void setScene(Scene *scene) override { m_scene = scene; }
    void transform(const QTransform &transform, crdt::Id stamp) override;
    std::uint8_t version() const override { return versionOr(2); }
    std::uint8_t minVersion() const override { return minVersionOr(2); }
    // Picture key, placement and its timestamp; not the move id, versions or caches.
    bool isEqual(const SceneItem &other) const override;

protected:
    SceneImageItem(const SceneImageItem &other);

private:
    // The opaque part of the picture in its pixels, at most 16 x 16 cells; empty when it
    // has none.
    const QRegion &contentRegion(const QImage &picture) const;
    // Through the scene's image table into the cache; null without a scene.
    QImage loadPicture() const;
    void paintPlaceholder(QPainter &painter) const;

    Scene *m_scene = nullptr;
    // mutable: clone fills it through a const item.
    mutable CachedImage m_image;
    mutable std::optional<QRegion> m_contentRegion;
};

// The image item behind item, or null for any other kind.
inline const SceneImageItem *asImageItem(const SceneItem *item)
{
    return item && item->type() == SceneItem::Image ? static_cast<const SceneImageItem *>(item)
                                                    : nullptr;
}
