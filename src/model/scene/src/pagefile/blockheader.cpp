#include "scene/pagefile/blockheader.h"

#include "serialization/scenefile-log.h"

#include "shared/log.h"

#include <fmt/format.h>

#include <array>
#include <stdexcept>

namespace {

constexpr auto kBlockTagNames = std::to_array<const char *>(
    {"Conversion", "SceneTreeMove", "SceneTreeNode", "CrdtGlyphItem", "CrdtGroupItem",
     "CrdtLineItem", "CrdtTextItem", "RootText", "CrdtTombstoneItem", "Uuid2Index", "PageStats",
     "Array", "MigrationInfo", "SceneInfo", "SceneImagesTable", "CrdtImageItem"});

// Tag 0 and 9 are decoded only in the mandatory head, with rules of their own; by this
// table a later block of either kind is kept or refused like any unknown one.
constexpr auto kSupportedBlockVersions
    = std::to_array<std::uint8_t>({0, 1, 2, 1, 1, 2, 2, 2, 1, 1, 1, 0, 0, 1, 3, 2});
static_assert(kSupportedBlockVersions.size() == kBlockTagNames.size(),
              "a supported version for every tag that has a name");

} // namespace

QString blockTagName(std::uint8_t tag)
{
    if (tag < kBlockTagNames.size())
        return QString::fromLatin1(kBlockTagNames[tag]);
    return QString::number(tag);
}

std::span<const char *const> blockTagNames()
{
    return kBlockTagNames;
}

std::uint8_t supportedBlockVersion(std::uint8_t tag)
{
    return tag < kSupportedBlockVersions.size() ? kSupportedBlockVersions[tag] : 0;
}

BlockDisposition blockDisposition(std::uint8_t supported, std::uint8_t version,
                                  std::uint8_t minVersion)
{
    // A newer writer marks what older readers may still decode with a low minVersion; the
    // fields it added then reach the raw tails of the records.
    if (supported >= version || (supported != 0 && supported >= minVersion))
        return BlockDisposition::Decodable;
    if (minVersion == 0)
        return BlockDisposition::KeepRaw;
    return BlockDisposition::Refused;
}

void warnBlockVersionRefused(std::uint8_t supported, std::uint8_t minVersion, std::uint8_t tag,
                             qint64 position)
{
    LOG_WARNING(lcSceneFile,
                "Lines file is created with a higher version than supported ({} < {}) for tag {} "
                "at position {}",
                supported, minVersion, tag, position);
}

std::uint8_t itemBlockTag(int itemType)
{
    switch (itemType) {
    case 1:
        return blockTagValue(BlockTag::CrdtGlyphItem);
    case 2:
        return blockTagValue(BlockTag::CrdtGroupItem);
    case 3:
        return blockTagValue(BlockTag::CrdtLineItem);
    case 6:
        return blockTagValue(BlockTag::CrdtTombstoneItem);
    case 7:
        return blockTagValue(BlockTag::CrdtImageItem);
    default:
        throw std::runtime_error(fmt::format("Unhandled SceneItem type ({})", itemType));
    }
}

namespace scenefile::detail {

void warnShortBlockHeader(std::int64_t count)
{
    LOG_WARNING(lcSceneFileDefault, "Unable to read header: {}/{} bytes", count,
                BlockHeader::fixedSize);
}

void warnShortExtraHeader(std::int64_t count, std::uint8_t expected)
{
    LOG_WARNING(lcSceneFileDefault, "Unable to read extra header: {}/{} bytes", count, expected);
}

} // namespace scenefile::detail
