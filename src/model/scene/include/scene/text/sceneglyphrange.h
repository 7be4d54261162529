#pragma once

// A highlight over a run of the page's typed text, drawn as one rectangle per visual line.
// A range made from values (a clone, a pasted or stored unbound range) keeps its position,
// text copy and rectangles as given. A range bound to the text keeps the ids of its first
// character and of its end instead, and after every edit of the text recomputes its
// position, text copy and rectangles from them, so the highlight moves with the characters
// it covers:
//
//     exclusive end:  [first ... ) lastId      lastId is the character after the range
//     inclusive end:  [first ... lastId]       the range reaches the end of the text,
//                                              where no character follows it
//
// An inclusive end turns exclusive as soon as a character follows the last covered one,
// so text typed after the range does not join it.

#include "scene/items/line.h"
#include "scene/items/sceneitem.h"

#include "crdt/id.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>

class SceneTextItem;

class SceneGlyphRangeItem : public QObject, public SceneItem
{
    Q_OBJECT

public:
    // As lastId: the range runs to the end of the text.
    static constexpr crdt::Id endOfTextId = crdt::Id(crdt::Id::maxCounter);

    // The empty range a page-file reader fills: start and length -1, opaque black.
    SceneGlyphRangeItem();
    SceneGlyphRangeItem(int start, int length, QString text, QList<QRectF> rects,
                        ::Line::Color color, std::uint32_t colorCode);
    ~SceneGlyphRangeItem() override;

    // Character position and count in the text item's document.
    int start = -1;
    int length = -1;
    ::Line::Color color = ::Line::Black;
    // The colour when color is ArgbCode.
    std::uint32_t colorCode = 0xFF000000;
    // The covered characters as they were last resolved.
    QString text;
    // Scene coordinates, one per visual line.
    QList<QRectF> rects;
    // Unbound while firstId's counter is 0.
    crdt::Id firstId;
    crdt::Id lastId;
    bool includeLastId = false;

    bool isBound() const { return firstId.counter() != 0; }

    // Ids of the covered characters in the text, and the four connections that keep the
    // range following it. Position, text copy and rectangles are left as they are.
    void bindToText(SceneTextItem &textItem);
    // Every edit of the text then resolves the range again; a second call connects again.
    void connectToText(SceneTextItem &textItem);
    // Position, text copy and rectangles from the ids; false, with a warning and the
    // range unchanged, when the ids cannot be placed in the text. Without force nothing is
    // laid out when the range neither moved nor changed length.
    bool resolveVisualPosition(SceneTextItem &textItem, bool force);

    // An unbound copy made from the values.
    std::shared_ptr<SceneItem> clone() const override;
    void paint(SceneRenderContext &context) override;
    // The union of the rectangles.
    QRectF boundingRect() const override;
    void translate(const QPointF &offset) override;
    void transform(const QTransform &transform, crdt::Id stamp) override;
    std::uint8_t version() const override { return versionOr(1); }
    std::uint8_t minVersion() const override { return minVersionOr(1); }
    // Kind, position, text, rectangles and colours; not the ids.
    bool isEqual(const SceneItem &other) const override;
};

// The glyph range behind item, or null for any other kind.
inline const SceneGlyphRangeItem *asGlyphRangeItem(const SceneItem *item)
{
    return item && item->type() == SceneItem::GlyphRange
        ? static_cast<const SceneGlyphRangeItem *>(item)
        : nullptr;
}
