/*
 * Reads and writes the value of a group item in binary and JSON form, both by the same field
 * index. The binary pair also carries unknown bytes through item.trailingBytes, which the JSON
 * pair leaves alone.
 */
#include "serialization/group-codec.h"

#include "serialization/item-codec-trailing.h"

#include "scene/serialization/json-field-names.h"
#include "scene/serialization/json-source.h"

namespace serialization {

namespace {
constexpr std::uint8_t groupNodeIdIndex = 2;
}

template<typename Source>
void readItemValue(Reader<Source> &reader, SceneGroupItem &item, std::uint32_t limit)
{
    reader.getField(groupNodeIdIndex, item.nodeId, limit);
    // Has to come last: it takes everything from the position up to limit, so a field read after
    // it would find nothing left.
    detail::readItemTrailing(reader, item.trailingBytes, limit);
}

template<typename Sink>
void writeItemValue(Writer<Sink> &writer, const SceneGroupItem &item)
{
    writer.putField(groupNodeIdIndex, item.nodeId);
    writer.putBytes(item.trailingBytes);
}

void writeItemValue(JsonWriter &writer, const SceneGroupItem &item)
{
    // Set before the field is put, since without names the key would be the decimal index "2".
    writer.setFieldNames(fieldnames::groupItem);
    writer.putField(groupNodeIdIndex, item.nodeId);
}

void readItemValue(JsonReader &reader, SceneGroupItem &item, std::uint32_t)
{
    reader.setFieldNames(fieldnames::groupItem);
    reader.getField(groupNodeIdIndex, item.nodeId);
}

template void readItemValue(MemoryReader &, SceneGroupItem &, std::uint32_t);
template void readItemValue(DeviceReader &, SceneGroupItem &, std::uint32_t);
template void writeItemValue(MemoryWriter &, const SceneGroupItem &);
template void writeItemValue(CountingWriter &, const SceneGroupItem &);
template void writeItemValue(DeviceWriter &, const SceneGroupItem &);

} // namespace serialization
