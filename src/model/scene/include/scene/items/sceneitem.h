#pragma once

// Everything a page shows apart from its template and foreign background is a scene item:
// a stroke, an image, a highlighted run of text glyphs, the page's rich text, or a group
// that stands in its parent node's item sequence for a child node of the scene tree. Tree
// nodes hold items by shared pointer in their CRDT sequences; painting, hit tests,
// selection transforms, the page-file codecs and the merge of copies all go through this
// interface.

#include "crdt/id.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <vector>

class Scene;
class SceneRenderContext;

class SceneItem
{
    Q_GADGET

public:
    // The byte by which the page file stores an item's kind; no other value is valid.
    enum Type : std::uint8_t {
        GlyphRange = 1,
        Group = 2,
        Line = 3,
        // The root text; never stored in a node's sequence.
        Text = 5,
        Image = 7,
    };
    Q_ENUM(Type)

    virtual ~SceneItem() = default;
    SceneItem &operator=(const SceneItem &) = delete;

    Type type() const { return m_type; }

    // The id of the item's run in its node's sequence (the root text is 0:2).
    crdt::Id id;
    // The node whose sequence holds the item.
    crdt::Id parentId;
    // The id of the item this one was re-inserted from; null when it was never moved.
    crdt::Id moveId;
    // The value version and minimum reader version read from the page file with the item;
    // fileVersion 0 when it was not read from a file (fileMinVersion then means nothing).
    std::uint8_t fileVersion = 0;
    std::uint8_t fileMinVersion = 0;
    // The end of the item's stored value that this version does not decode, written back.
    std::vector<std::uint8_t> trailingBytes;

    // A new item equal to this one, made by the copy constructor (moveId starts at null);
    // empty for kinds that are never copied item by item.
    virtual std::shared_ptr<SceneItem> clone() const = 0;
    // Draws the item in the coordinates of the node that holds it.
    virtual void paint(SceneRenderContext &context) = 0;
    // Bounds in node coordinates.
    virtual QRectF boundingRect() const = 0;
    virtual bool isEraserStroke() const { return false; }
    // Selection by point considers only items that answer true.
    virtual bool isSelectable() const { return false; }
    virtual bool contains(const QPointF &point) const { return boundingRect().contains(point); }
    // The whole item lies in the region.
    virtual bool isInRegion(const QRegion &) const { return false; }
    // Some part of the item lies in the region.
    virtual bool intersectsRegion(const QRegion &) const { return false; }
    virtual void translate(const QPointF &offset) = 0;
    // Items that need their scene keep the pointer.
    virtual void setScene(Scene *) { }
    // Kinds with geometry apply the transform; kinds with a value timestamp take stamp when
    // its counter is not 0.
    virtual void transform(const QTransform &, crdt::Id /*stamp*/) { }
    // fileVersion when set, else the kind's current value version; the page writer uses
    // them as the block version and minimum version of the item.
    virtual std::uint8_t version() const = 0;
    virtual std::uint8_t minVersion() const = 0;
    // The same kind and the same value.
    virtual bool isEqual(const SceneItem &other) const = 0;

protected:
    explicit SceneItem(Type type) : m_type(type) { }
    // Everything but moveId: a copy has not been moved.
    SceneItem(const SceneItem &other)
        : id(other.id),
          parentId(other.parentId),
          fileVersion(other.fileVersion),
          fileMinVersion(other.fileMinVersion),
          trailingBytes(other.trailingBytes),
          m_type(other.m_type)
    { }

    std::uint8_t versionOr(std::uint8_t current) const
    {
        return fileVersion != 0 ? fileVersion : current;
    }
    std::uint8_t minVersionOr(std::uint8_t current) const
    {
        return fileVersion != 0 ? fileMinVersion : current;
    }

private:
    Type m_type;
};

using SceneItemPtr = std::shared_ptr<SceneItem>;
