#pragma once

// The payload of a page's root text block: the text item's parent node, its rich text, its
// position, its width (as a plain number for older readers, and as a register in the
// settings) and the bytes after them. The page file reads it into a new text item and
// writes it from the page's own.

#include "scene/serialization/tagged-encoding.h"
#include "scene/serialization/text-value-codec.h"

#include "crdt/id.h"
#include "crdt/textdocument.h"

#include <QPointF>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <vector>

namespace serialization {

// What the payload is read into and written from.
template<typename T>
concept RootTextItem = requires(T &item, const T &constant, QPointF point, double width)
{
    {
        item.parentId
        } -> std::convertible_to<crdt::Id>;
    {
        item.trailingBytes
        } -> std::same_as<std::vector<std::uint8_t> &>;
    {
        item.crdtDocument()
        } -> std::same_as<crdt::TextDocument &>;
    {
        constant.crdtDocument()
        } -> std::same_as<const crdt::TextDocument &>;
    {
        constant.position()
        } -> std::convertible_to<QPointF>;
    item.setPosition(point);
    {
        constant.textWidth()
        } -> std::convertible_to<double>;
    item.setTextWidth(width);
    {
        item.textSettings()
        } -> std::same_as<scene::TextSettings &>;
    {
        constant.textSettings()
        } -> std::same_as<const scene::TextSettings &>;
};

template<typename W, RootTextItem T>
void writeRootText(W &writer, const T &item)
{
    writer.putField(1, crdt::Id(item.parentId))
        .putField(2, item.crdtDocument())
        .putField(3, QPointF(item.position()))
        .putField(4, static_cast<float>(item.textWidth()))
        .putField(5, item.textSettings());
    writer.putBytes(item.trailingBytes);
}

// What the payload does not hold stays as the item has it: a parent id without counter, a
// position of (0, 0) and widths of 0 change nothing.
template<typename R, RootTextItem T>
void readRootText(R &reader, T &item, std::uint32_t limit)
{
    crdt::Id parent;
    reader.getField(1, parent, limit);
    if (parent.counter() != 0)
        item.parentId = parent;
    reader.getField(2, item.crdtDocument(), limit);
    QPointF position(0, 0);
    reader.getField(3, position, limit);
    // NaN counts as set: it is not 0.
    if (!(position.x() == 0) || !(position.y() == 0))
        item.setPosition(position);
    float legacyWidth = 0;
    reader.getField(4, legacyWidth, limit);
    reader.getField(5, item.textSettings(), limit);
    const float width = item.textSettings().textWidth.value;
    if (width > 0)
        item.setTextWidth(width);
    else if (legacyWidth > 0)
        item.setTextWidth(legacyWidth);
    reader.readBytes(item.trailingBytes, limit);
}

} // namespace serialization
