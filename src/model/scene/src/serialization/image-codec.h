#pragma once

// The stored value of a placed picture (item kind 7): the picture key as a register
// (timestamp, then the UUID in a 16-byte sub-block), the placement's timestamp, the
// placement as a textured quad (16 floats, then 6 indices) and the optional move id, then
// the bytes this version does not know.
//
// A quad that does not describe a rectangle is a data error: it is recorded at level 2, the
// read stops there with the picture key already taken, and the page file read goes on.

#include "scene/model/sceneitem-image.h"
#include "scene/serialization/json-sink.h"
#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-writer.h"

#include <cstdint>

namespace serialization {

// limit: where the value ends (0: no limit).
template<typename Source>
void readItemValue(Reader<Source> &reader, SceneImageItem &item, std::uint32_t limit);
template<typename Sink>
void writeItemValue(Writer<Sink> &writer, const SceneImageItem &item);
void writeItemValue(JsonWriter &writer, const SceneImageItem &item);

} // namespace serialization
