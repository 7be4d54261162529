#pragma once

// The stored value of a glyph range (item kind 1). An unbound range stores its position
// and length, a bound one the ids of its first character and its end and the flag of an
// inclusive end; both store the colour, the text copy, the rectangles as one block of
// 32-byte records (x, y, width, height as f64) and the ARGB colour, then the bytes this
// version does not know. A field out of order ends the known fields: it and everything
// after it are kept as unknown bytes.

#include "scene/serialization/json-sink.h"
#include "scene/serialization/json-source.h"
#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-writer.h"
#include "scene/text/sceneglyphrange.h"

#include <cstdint>

namespace serialization {

// limit: where the value ends (0: no limit). The colour is taken only once every field
// has been read: a value without one gives Black.
template<typename Source>
void readItemValue(Reader<Source> &reader, SceneGlyphRangeItem &item, std::uint32_t limit);
template<typename Sink>
void writeItemValue(Writer<Sink> &writer, const SceneGlyphRangeItem &item);
void writeItemValue(JsonWriter &writer, const SceneGlyphRangeItem &item);
// The JSON form, by the same fields; the limit is not used.
void readItemValue(JsonReader &reader, SceneGlyphRangeItem &item, std::uint32_t limit = 0);

} // namespace serialization
