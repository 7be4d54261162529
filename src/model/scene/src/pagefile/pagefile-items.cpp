/*
 * Links block tags and item entries in both directions. On a read, the tag picks the default value
 * object that the payload then fills. On a write, the entry's stored kind picks the tag, while its
 * value, if it has one, supplies the version bytes. A tag or kind that fits no item is reported
 * through the return value, not by a throw.
 */
#include "pagefile/pagefile-items.h"

#include "scene/model/scenegroupitem.h"
#include "scene/model/sceneitem-image.h"
#include "scene/model/sceneitem-line.h"
#include "scene/pagefile/blockheader.h"
#include "scene/text/sceneglyphrange.h"
#include "serialization/scenefile-log.h"

#include "shared/log.h"

#include <memory>

namespace {

// The stored kind of an entry deleted without its value; no SceneItem has it.
constexpr std::uint8_t kTombstoneKind = 6;

} // namespace

namespace scenefile {

bool isItemBlockTag(std::uint8_t tag)
{
    switch (static_cast<BlockTag>(tag)) {
    case BlockTag::CrdtGlyphItem:
    case BlockTag::CrdtGroupItem:
    case BlockTag::CrdtLineItem:
    case BlockTag::CrdtTombstoneItem:
    case BlockTag::CrdtImageItem:
        return true;
    default:
        return false;
    }
}

SceneItemPtr makeItemHolder(std::uint8_t tag)
{
    switch (static_cast<BlockTag>(tag)) {
    case BlockTag::CrdtGlyphItem:
        return std::make_shared<SceneGlyphRangeItem>();
    case BlockTag::CrdtGroupItem:
        return std::make_shared<SceneGroupItem>(crdt::Id(), nullptr);
    case BlockTag::CrdtLineItem:
        return std::make_shared<SceneLineItem>();
    case BlockTag::CrdtImageItem:
        return std::make_shared<SceneImageItem>();
    default:
        return nullptr;
    }
}

void detail::warnDeletedItemValue(const ItemEntry &item)
{
    LOG_WARNING(lcSceneFile, "Error parsing deleted value of: {}", item);
}

std::uint8_t itemStoredKind(const ItemEntry &item)
{
    // A value decides even in a deleted entry: with deletedLength 3 and a line still held, the
    // result is the line's kind, not 6.
    if (item.value)
        return item.value->type();
    return item.deletedLength > 0 ? kTombstoneKind : 0;
}

std::optional<std::uint8_t> itemBlockTag(const ItemEntry &item)
{
    const std::uint8_t kind = itemStoredKind(item);
    // 4 names no kind at all; 5, the root text, lives in a block of its own.
    if (kind == 0 || kind == 4 || kind == SceneItem::Text) {
        LOG_WARNING(lcSceneFile, "Attempt to write an item of unknown type");
        return std::nullopt;
    }
    // The leading :: is needed: inside this namespace the plain name finds only the overload
    // taking an ItemEntry, not the global one taking a kind byte.
    return ::itemBlockTag(kind);
}

std::uint8_t itemBlockVersion(const ItemEntry &item)
{
    return item.value ? item.value->version() : tombstoneBlockVersion;
}

std::uint8_t itemBlockMinVersion(const ItemEntry &item)
{
    return item.value ? item.value->minVersion() : tombstoneBlockMinVersion;
}

} // namespace scenefile
