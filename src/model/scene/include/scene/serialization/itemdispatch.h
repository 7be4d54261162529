#pragma once

// The value of a scene item as a page file stores it: one untagged byte, the item's kind,
// then the value of that kind (a glyph range, a group, a line or an image) up to the end of
// the value. The page file reads and writes every item of its tree blocks through here;
// the JSON mirror has no kind byte, only the kind's value.
//
// A kind byte that names no value form, or one that does not match the item the caller
// holds, is recorded in the reader's error text at level 2 and nothing is read; whatever a
// value leaves unread is skipped to the limit with a warning, so that the position ends at
// the limit in every case but a value that ran past it.

#include "scene/items/sceneitem.h"
#include "scene/serialization/json-sink.h"
#include "scene/serialization/json-source.h"
#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-writer.h"

#include <cstdint>

namespace serialization {

// item may be null; limit is the end of the value (0: none).
template<typename Source>
void readSceneItem(Reader<Source> &reader, SceneItem *item, std::uint32_t limit);
// A kind without a value form is written as its kind byte alone, with a warning.
template<typename Sink>
void writeSceneItem(Writer<Sink> &writer, const SceneItem &item);
void writeSceneItemJson(JsonWriter &writer, const SceneItem &item);
// The JSON form of a glyph range, group or line value into the item, by its own kind; false,
// and nothing read, for a kind without a JSON reader (images among them).
bool readSceneItemJson(JsonReader &reader, SceneItem &item);

} // namespace serialization
