#pragma once

// The root text block: the page's root text item stored by the root text codec (parent
// node, rich text, position, legacy width, settings, trailing bytes). A read builds a new
// item for the scene integrator; a write stores the scene's item with the header bytes of
// the block it was read from.

#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-writer.h"
#include "scene/text/scenetextitem.h"
#include "serialization/root-text-codec.h"

#include "crdt/uuidindexmap.h"

#include <cstdint>
#include <memory>

namespace scenefile {

// A new item bound to authors (which must outlive it) and to no scene, filled from the
// payload; it remembers version and minVersion of the block's header. An empty payload
// gives an empty item. Malformed payloads throw, as every payload reader does.
std::shared_ptr<SceneTextItem> readRootTextPayload(serialization::MemoryReader &reader,
                                                   crdt::UuidIndexMap &authors,
                                                   std::uint32_t payloadLength,
                                                   std::uint8_t version, std::uint8_t minVersion);

template<typename W>
void writeRootTextPayload(W &writer, const SceneTextItem &item)
{
    serialization::writeRootText(writer, item);
}

// What writeRootTextPayload writes for item, counted without writing it.
std::uint32_t rootTextPayloadSize(const SceneTextItem &item);

// The header bytes of the written block: those of the block the item came from, 1 and 1
// for an item made by the program.
inline std::uint8_t rootTextBlockVersion(const SceneTextItem &item)
{
    return item.version();
}
inline std::uint8_t rootTextBlockMinVersion(const SceneTextItem &item)
{
    return item.minVersion();
}

} // namespace scenefile
