/*
 * Converts a placed picture between the item, which holds its placement as bounds, and the stored
 * form, a quad of vertices and indices. Reading gathers floats and indices into locals, lets
 * ImageBounds::fromQuad() judge them and only then sets the bounds, their timestamp, the move id
 * and the trailing bytes. Writing computes the quad afresh with ImageBounds::toQuad(), so nothing
 * of the quad that was read is kept. The JSON form is only written here, with the same indexes and
 * the same flattened vertices.
 */
#include "serialization/image-codec.h"

#include "serialization/item-codec-trailing.h"

#include "scene/serialization/json-field-names.h"
#include "serialization/uuid-codec.h"

#include <QJsonArray>

#include <bit>
#include <vector>

namespace serialization {

namespace {

constexpr std::uint8_t imageRefIndex = 1;
constexpr std::uint8_t imageBoundsTimestampIndex = 2;
constexpr std::uint8_t imageVerticesIndex = 3;
constexpr std::uint8_t imageIndicesIndex = 4;
constexpr std::uint8_t imageMoveIdIndex = 5;

// A list of 4-byte elements: its varint count, then the elements. The count is checked
// against what the sub-block holds before anything is reserved.
template<typename Source, typename T>
void readImageElements(Reader<Source> &reader, std::vector<T> &target, std::uint32_t end)
{
    const std::uint64_t count = reader.getVarUInt64();
    const std::uint32_t at = reader.position();
    // Dividing what remains, instead of multiplying the count, keeps the test itself from
    // overflowing on a huge 64-bit count. With 64 bytes left, 16 elements pass and 17 do not.
    if (count > reader.remaining(end) / 4) {
        // Only for the message: a sum that wraps round to below the start is shown as the largest
        // 64-bit value.
        const std::uint64_t wouldEnd = at + count * 4;
        reader.fail(fmt::format("Read caused an overflow. Expected to stop at position {} but "
                                "real position is {}",
                                end, wouldEnd < at ? std::uint64_t(-1) : wouldEnd));
    }
    target.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t bits = reader.getFixed(4);
        reader.checkOverflow(end);
        // The bits are kept, not the number: 0x3F800000 becomes 1.0 in a float list and 1065353216
        // in an index list. bit_cast compiles only for a T of 4 bytes, which the count check above
        // also assumes.
        target.push_back(std::bit_cast<T>(bits));
    }
}

template<typename Sink, typename T>
void writeImageElements(Writer<Sink> &writer, const std::vector<T> &elements)
{
    writer.putVarUInt64(elements.size());
    for (const T element : elements)
        writer.putFixed(std::bit_cast<std::uint32_t>(element), 4);
}

// Flattens the vertices as x, y, u, v, the order in which readItemValue() rebuilds them; four
// vertices give 16 floats.
std::vector<float> imageQuadFloats(const ImageQuad &quad)
{
    std::vector<float> floats;
    floats.reserve(quad.vertices.size() * 4);
    for (const ImageVertex &vertex : quad.vertices)
        floats.insert(floats.end(), {vertex.x, vertex.y, vertex.u, vertex.v});
    return floats;
}

} // namespace

template<typename Source>
void readItemValue(Reader<Source> &reader, SceneImageItem &item, std::uint32_t limit)
{
    reader.getSubBlock(imageRefIndex, limit, [&](std::uint32_t end) {
        reader.getField(1, item.imageRef.timestamp, end);
        reader.getSubBlock(
            2, end, [&](std::uint32_t uuidEnd) { item.imageRef.value = getUuid(reader, uuidEnd); });
    });
    // Held back in a local until the quad is accepted, so that a rejected quad leaves the item's
    // bounds and their timestamp as the pair they were.
    crdt::Id boundsTimestamp;
    reader.getField(imageBoundsTimestampIndex, boundsTimestamp, limit);
    std::vector<float> floats;
    reader.getSubBlock(imageVerticesIndex, limit,
                       [&](std::uint32_t end) { readImageElements(reader, floats, end); });
    ImageQuad quad;
    reader.getSubBlock(imageIndicesIndex, limit,
                       [&](std::uint32_t end) { readImageElements(reader, quad.indices, end); });

    // A vertex takes four floats. With 18 of them the loop below would start a fifth vertex at 16
    // and read past the end. An empty list passes this test and is left to fromQuad().
    if (floats.size() % 4 != 0) {
        reader.logError(BinaryState::levelOverflow, "Parsing verticies failed");
        return;
    }
    quad.vertices.reserve(floats.size() / 4);
    for (std::size_t i = 0; i < floats.size(); i += 4)
        quad.vertices.push_back({floats[i], floats[i + 1], floats[i + 2], floats[i + 3]});
    auto placement = ImageBounds::fromQuad(quad);
    if (!placement) {
        reader.logError(BinaryState::levelOverflow,
                        "Failed to get image geometry with the error message: "
                            + placement.unwrap_error_as());
        // The move id and the trailing bytes stay unread here, so the position can be short of
        // limit; readSceneItem() moves it there.
        return;
    }
    item.bounds = placement.unwrap_as();
    item.boundsTimestamp = boundsTimestamp;
    reader.getField(imageMoveIdIndex, item.moveId, limit);
    detail::readItemTrailing(reader, item.trailingBytes, limit);
}

template<typename Sink>
void writeItemValue(Writer<Sink> &writer, const SceneImageItem &item)
{
    writer.putSubBlock(imageRefIndex, [&] {
        writer.putField(1, item.imageRef.timestamp);
        writer.putSubBlock(2, [&] { putUuid(writer, item.imageRef.value); });
    });
    const ImageQuad quad = ImageBounds::toQuad(item.bounds);
    writer.putField(imageBoundsTimestampIndex, item.boundsTimestamp);
    writer.putSubBlock(imageVerticesIndex,
                       [&] { writeImageElements(writer, imageQuadFloats(quad)); });
    writer.putSubBlock(imageIndicesIndex, [&] { writeImageElements(writer, quad.indices); });
    // A move id with counter 0 counts as unset and is not written.
    const bool moved = item.moveId.counter() != 0;
    if (moved)
        writer.putField(imageMoveIdIndex, item.moveId);
    // Passes the last index written and the highest one known: 5 and 5 with a move id, 4 and 5
    // without.
    writer.putTrailing(item.trailingBytes, moved ? imageMoveIdIndex : imageIndicesIndex,
                       imageMoveIdIndex);
}

void writeItemValue(JsonWriter &writer, const SceneImageItem &item)
{
    writer.setFieldNames(fieldnames::imageItem);
    // The picture key needs a writer of its own: its fields 1 and 2 have other names than the
    // item's, and a writer keeps the first name table it is given.
    JsonWriter reference;
    reference.setFieldNames(fieldnames::imageRegister);
    reference.setConversions(writer.conversions());
    reference.putField(1, item.imageRef.timestamp);
    reference.putValue(2, uuidJson(item.imageRef.value));
    writer.putValue(imageRefIndex, reference.value());

    const ImageQuad quad = ImageBounds::toQuad(item.bounds);
    writer.putField(imageBoundsTimestampIndex, item.boundsTimestamp);
    QJsonArray vertices;
    for (const float value : imageQuadFloats(quad))
        vertices.append(static_cast<double>(value));
    writer.putValue(imageVerticesIndex, vertices);
    QJsonArray indices;
    // A signed 64-bit number holds every 32-bit index unchanged, so even 4294967295 does not turn
    // negative.
    for (const std::uint32_t index : quad.indices)
        indices.append(static_cast<qint64>(index));
    writer.putValue(imageIndicesIndex, indices);
    if (item.moveId.counter() != 0)
        writer.putField(imageMoveIdIndex, item.moveId);
}

template void readItemValue(MemoryReader &, SceneImageItem &, std::uint32_t);
template void readItemValue(DeviceReader &, SceneImageItem &, std::uint32_t);
template void writeItemValue(MemoryWriter &, const SceneImageItem &);
template void writeItemValue(CountingWriter &, const SceneImageItem &);
template void writeItemValue(DeviceWriter &, const SceneImageItem &);

} // namespace serialization
