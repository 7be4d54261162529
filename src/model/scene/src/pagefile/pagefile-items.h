#pragma once

// The item blocks: one per entry of a tree node's item sequence, all in one envelope. The
// tag names the kind of value: 3 glyph range, 4 group, 5 line, 15 image, 8 a tombstone
// (deleted, no value).
//
// Payload: 1 the id of the node holding the item, 2 id, 3 left origin, 4 right origin,
// 5 deleted length (u32), 6 the value (its kind byte, then the kind's fields; written only
// for a live item), then the item's trailing bytes.
//
// Tag 6 (text item) has a supported version but no payload here: the block loop keeps an
// accepted tag-6 block raw, like a block of an unknown tag, and the writer puts it back
// unchanged. isItemBlockTag() is false for it.
//
// The block loop hands what readItemPayload() gives to the scene integrator; the writer
// asks itemBlockTag() and the version functions for the header. Malformed payloads throw,
// as every payload reader does.

#include "scene/items/sceneitem.h"
#include "scene/model/scenetreenode.h"
#include "scene/pagefile/pagefile-register.h"
#include "scene/serialization/itemdispatch.h"
#include "scene/serialization/tagged-binary.h"

#include "crdt/id.h"

#include <cstdint>
#include <exception>
#include <optional>

namespace scenefile {

// One entry of a node's item sequence, as the blocks carry it.
using ItemEntry = SceneTreeNode::ItemRun;

// What an item block holds: the entry and the node it belongs to.
struct ItemBlock
{
    ItemEntry item;
    crdt::Id parentId;
};

// The default versions of a tombstone block; every other kind's come from its value.
inline constexpr std::uint8_t tombstoneBlockVersion = 1;
inline constexpr std::uint8_t tombstoneBlockMinVersion = 1;

// Tags 3, 4, 5, 8 and 15.
bool isItemBlockTag(std::uint8_t tag);

// A new value of the tag's kind at its defaults, for the payload to fill; null for a
// tombstone and for any other tag.
SceneItemPtr makeItemHolder(std::uint8_t tag);

namespace detail {
void warnDeletedItemValue(const ItemEntry &item);
} // namespace detail

// One item block of the given tag (isItemBlockTag). The value holder gets the block's
// version bytes before anything is decoded: the line codec reads points by them. An empty
// payload gives a zeroed entry with a default holder.
//
// Data errors do not stop the read (error level 2, texts in the reader's error text): a
// tombstone with a value field ("Failed to read a type with no de-serialization method",
// the value skipped), a value whose kind byte is not the tag's (the holder keeps its
// defaults). Bytes of the value its codec leaves unread are skipped with a warning, never
// kept as the item's trailing bytes. A value that fails to decode in a deleted entry is
// logged with the entry before the failure goes on.
template<typename R>
ItemBlock readItemPayload(R &reader, std::uint8_t tag, std::uint32_t payloadLength,
                          std::uint8_t version, std::uint8_t minVersion)
{
    ItemBlock block;
    ItemEntry &item = block.item;
    const SceneItemPtr holder = makeItemHolder(tag);
    if (holder) {
        holder->fileVersion = version;
        holder->fileMinVersion = minVersion;
    }
    item.value = holder;
    if (payloadLength == 0)
        return block;
    const std::uint32_t limit = payloadLength;
    reader.getField(1, block.parentId, limit)
        .getField(2, item.id, limit)
        .getField(3, item.left, limit)
        .getField(4, item.right, limit)
        .getField(5, item.deletedLength, limit);
    reader.getSubBlock(6, limit, [&](std::uint32_t end) {
        if (end <= reader.position())
            return;
        if (!holder) {
            reader.logError(serialization::BinaryState::levelOverflow,
                            "Failed to read a type with no de-serialization method");
            reader.seek(end);
            return;
        }
        try {
            serialization::readSceneItem(reader, holder.get(), end);
        } catch (const std::exception &) {
            if (item.isDeleted())
                detail::warnDeletedItemValue(item);
            throw;
        }
    });
    readRawTail(reader, item.trailingBytes, limit);
    return block;
}

// The kind the writer stores the entry as: its value's type, 6 for an entry deleted without
// value, 0 for an entry with neither.
std::uint8_t itemStoredKind(const ItemEntry &item);

// The tag of the entry's block. An entry that no block can hold (kind 0, or a value of the
// root text's kind) gives nothing, after the warning "Attempt to write an item of unknown
// type": the writer then fails. A deleted entry that still holds its value is stored under
// its value's tag, without the value.
std::optional<std::uint8_t> itemBlockTag(const ItemEntry &item);

// The value's version bytes (those of the block it was read from, else its kind's
// defaults); 1 and 1 for a tombstone.
std::uint8_t itemBlockVersion(const ItemEntry &item);
std::uint8_t itemBlockMinVersion(const ItemEntry &item);

// parentId: the node whose sequence holds the entry. The value goes in only for a live
// entry.
template<typename W>
void writeItemPayload(W &writer, const ItemEntry &item, crdt::Id parentId)
{
    writer.putField(1, parentId)
        .putField(2, item.id)
        .putField(3, item.left)
        .putField(4, item.right)
        .putField(5, item.deletedLength);
    const bool withValue = item.deletedLength == 0 && item.value;
    if (withValue)
        writer.putSubBlock(6, [&] { serialization::writeSceneItem(writer, *item.value); });
    writer.putTrailing(item.trailingBytes.bytes(), withValue ? 6 : 5, 6);
}

} // namespace scenefile
