#pragma once

// The stored value of a group item (item kind 2): field 2 the id of the tree node the group
// stands for, then the bytes this version does not know. Field 1, the parent, belongs to
// the enclosing item block and is never part of the value.

#include "scene/model/scenegroupitem.h"
#include "scene/serialization/json-sink.h"
#include "scene/serialization/json-source.h"
#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-writer.h"

#include <cstdint>

namespace serialization {

// limit: where the value ends (0: no limit). A value without the node id leaves it as it is.
template<typename Source>
void readItemValue(Reader<Source> &reader, SceneGroupItem &item, std::uint32_t limit);
template<typename Sink>
void writeItemValue(Writer<Sink> &writer, const SceneGroupItem &item);
void writeItemValue(JsonWriter &writer, const SceneGroupItem &item);
// The JSON form; the limit is not used.
void readItemValue(JsonReader &reader, SceneGroupItem &item, std::uint32_t limit = 0);

} // namespace serialization
