#pragma once

// The stored value of a stroke (item kind 3): tool, colour, thickness scale and starting
// length, the points as one block of packed 14-byte records, the timestamp, and the optional
// move id, ARGB colour and line group id, then the bytes this version does not know.
//
// Version-1 values (the item's file version byte 1) stored six floats a point; they are
// converted while read and the item then counts as version 2, the only form written.
//
// A value whose points cannot be taken (missing, longer than the value, not a whole number
// of points, too many, cut short) is a data error: it is recorded at level 2, the read stops
// there, the item keeps its earlier line, and the page file read goes on. Structural errors
// (a wrong type code, a field past the limit) fail the read as every reader does.

#include "scene/model/sceneitem-line.h"
#include "scene/serialization/json-sink.h"
#include "scene/serialization/json-source.h"
#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-writer.h"

#include <cstdint>

namespace serialization {

// Neither form holds more points; writing keeps the first ones and warns.
inline constexpr int maxLinePoints = 30000;

// limit: where the value ends (0: no limit).
template<typename Source>
void readItemValue(Reader<Source> &reader, SceneLineItem &item, std::uint32_t limit);
template<typename Sink>
void writeItemValue(Writer<Sink> &writer, const SceneLineItem &item);
// Every point, decoded to floats; the trailing bytes have no JSON form.
void writeItemValue(JsonWriter &writer, const SceneLineItem &item);
// The JSON form, every point encoded back; the limit is not used. A value without points
// leaves the item as it was, as the binary form does.
void readItemValue(JsonReader &reader, SceneLineItem &item, std::uint32_t limit = 0);

} // namespace serialization
