#include "scene/serialization/line-codec.h"

#include "serialization/item-codec-trailing.h"

#include "items/sceneitem-log.h"
#include "scene/serialization/json-field-names.h"
#include "scene/serialization/json-source.h"

#include "shared/log.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <bit>
#include <optional>
#include <vector>

namespace serialization {

namespace {

// Stored points are copied as raw memory in both directions.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint16_t linePointsTag = 0x5C;
constexpr std::uint32_t lineV1PointSize = 24;
constexpr std::uint32_t lineV2PointSize = sizeof(LinePoint);

// The number of points of length bytes, or nothing when they are not whole points or too
// many; recorded as a data error.
template<typename Source>
std::optional<std::uint32_t> linePointCount(Reader<Source> &reader, std::uint32_t length,
                                            std::uint32_t pointSize, std::uint32_t at)
{
    if (length % pointSize != 0) {
        reader.logError(BinaryState::levelOverflow,
                        fmt::format("Lines Length ({}) does not match point size ({}) around "
                                    "position {}",
                                    length, pointSize, at));
        return std::nullopt;
    }
    const std::uint32_t n = length / pointSize;
    if (n > static_cast<std::uint32_t>(maxLinePoints)) {
        reader.logError(BinaryState::levelOverflow,
                        fmt::format("Number of points ({}) exceeds maximum ({}) around position {}",
                                    n, maxLinePoints, at));
        return std::nullopt;
    }
    return n;
}

// Reads length bytes into destination; a short read is a data error.
template<typename Source>
bool readLinePointBytes(Reader<Source> &reader, void *destination, std::uint32_t length,
                        const char *form)
{
    const std::int64_t got
        = length == 0 ? 0 : reader.read(static_cast<char *>(destination), length);
    if (got == static_cast<std::int64_t>(length))
        return true;
    reader.logError(BinaryState::levelOverflow,
                    fmt::format("Unable to read all {} points {} expected:{}", form,
                                std::max<std::int64_t>(got, 0), length));
    return false;
}

// A list of n points whose storage is allocated once and left unwritten, for a caller that
// fills all of it at once. QList's own ways each write every point first: resize constructs
// them, and the range constructor copies them one by one (the packed record is not trivial
// to Qt), which cost more than the rest of decoding a line.
QList<LinePoint> unfilledLinePoints(std::uint32_t n)
{
    if (n == 0)
        return {};
    auto storage = QTypedArrayData<LinePoint>::allocate(n);
    if (!storage.first)
        qBadAlloc();
    return QList<LinePoint>(QArrayDataPointer<LinePoint>(storage, n));
}

template<typename Source>
bool readLinePoints(Reader<Source> &reader, SceneLineItem &item, QList<LinePoint> &points,
                    std::uint32_t length, std::uint32_t at)
{
    if (item.fileVersion != 1) {
        // The stored records are the in-memory ones: read straight into the list.
        const auto n = linePointCount(reader, length, lineV2PointSize, at);
        if (!n)
            return false;
        QList<LinePoint> read = unfilledLinePoints(*n);
        if (!readLinePointBytes(reader, read.data(), length, "v2"))
            return false;
        points = std::move(read);
        return true;
    }
    const auto n = linePointCount(reader, length, lineV1PointSize, at);
    if (!n)
        return false;
    std::vector<float> floats(std::size_t(*n) * 6);
    if (!readLinePointBytes(reader, floats.data(), length, "v1"))
        return false;
    points.reserve(*n);
    for (std::uint32_t i = 0; i < *n; ++i)
        points.append(LinePoint::fromFloats(floats.data() + std::size_t(i) * 6));
    item.fileVersion = 2;
    return true;
}

// The fields in front of the points, at their defaults for a value without them.
struct LineFields
{
    std::int32_t tool = Line::Paintbrush;
    std::int32_t color = Line::Black;
    double thicknessScale = 1.0;
    float startingLength = 0;
};

template<typename R>
void readLineHead(R &reader, LineFields &fields, std::uint32_t limit)
{
    reader.getField(1, fields.tool, limit)
        .getField(2, fields.color, limit)
        .getField(3, fields.thicknessScale, limit)
        .getField(4, fields.startingLength, limit);
}

// The fields after the points, and the line they make together.
template<typename R>
void readLineRest(R &reader, SceneLineItem &item, const LineFields &fields, QList<LinePoint> points,
                  std::uint32_t limit)
{
    crdt::Id ts(1);
    std::uint32_t argbCode = 0;
    reader.getField(6, ts, limit).getField(7, item.moveId, limit).getField(8, argbCode, limit);

    ::Line line;
    line.setTool(static_cast<Line::Tool>(fields.tool));
    line.color = static_cast<Line::Color>(fields.color);
    line.setThicknessScale(fields.thicknessScale);
    line.startingLength = fields.startingLength;
    line.points = std::move(points);
    line.invalidateBoundingRect();
    // The stored ARGB value means nothing for a palette colour, whatever it holds.
    line.argbCode = fields.color == Line::ArgbCode ? argbCode : 0xFF000000u;
    item.line = std::move(line);
    item.timestamp = ts;

    item.lineGroupId = crdt::Id();
    reader.getField(9, item.lineGroupId, limit);
}

// A point of the JSON form, its keys as the point's field names; a key that is absent
// leaves the field of a fresh point.
LinePoint linePointFromJson(JsonReader &reader)
{
    const LinePoint fresh;
    float values[6] = {fresh.x,
                       fresh.y,
                       fresh.speedValue(),
                       fresh.directionValue(),
                       fresh.widthValue(),
                       fresh.pressureValue()};
    for (int index = 1; index <= 6; ++index)
        reader.getField(index, values[index - 1]);
    return LinePoint::fromFloats(values);
}

QJsonObject linePointJson(const LinePoint &point)
{
    const auto key = [](int index) { return QString::fromLatin1(fieldnames::linePoint[index]); };
    QJsonObject object;
    object.insert(key(1), static_cast<double>(point.x));
    object.insert(key(2), static_cast<double>(point.y));
    object.insert(key(3), static_cast<double>(point.speedValue()));
    object.insert(key(4), static_cast<double>(point.directionValue()));
    object.insert(key(5), static_cast<double>(point.widthValue()));
    object.insert(key(6), static_cast<double>(point.pressureValue()));
    return object;
}

} // namespace

template<typename Source>
void readItemValue(Reader<Source> &reader, SceneLineItem &item, std::uint32_t limit)
{
    LineFields fields;
    readLineHead(reader, fields, limit);

    // The points are the one field a line cannot do without: their tag is taken whatever
    // the limit says.
    if (reader.getVarUInt16() != linePointsTag) {
        reader.logError(BinaryState::levelOverflow, {});
        detail::readItemTrailing(reader, item.trailingBytes, limit);
        return;
    }
    const std::uint32_t length = reader.getFixed(4);
    const std::uint32_t at = reader.position();
    if (limit != 0 && std::uint64_t(at) + length > limit) {
        reader.logError(
            BinaryState::levelOverflow,
            fmt::format("Not enough data for points pos:{} length:{} stop:{}", at, length, limit));
        return;
    }
    QList<LinePoint> points;
    if (!readLinePoints(reader, item, points, length, at))
        return;

    readLineRest(reader, item, fields, std::move(points), limit);
    detail::readItemTrailing(reader, item.trailingBytes, limit);
}

template<typename Sink>
void writeItemValue(Writer<Sink> &writer, const SceneLineItem &item)
{
    const ::Line &line = item.line;
    writer.putField(1, static_cast<std::int32_t>(line.tool()))
        .putField(2, static_cast<std::int32_t>(line.color))
        .putField(3, line.thicknessScale())
        .putField(4, line.startingLength);

    const qsizetype count = line.points.size();
    if (count > maxLinePoints)
        LOG_WARNING(lcSceneItem, "line of {} points stored with its first {}", count,
                    maxLinePoints);
    const auto n = static_cast<std::uint32_t>(std::min<qsizetype>(count, maxLinePoints));
    writer.putVarUInt16(linePointsTag);
    writer.putFixed(n * lineV2PointSize, 4);
    if (n != 0)
        writer.puts(reinterpret_cast<const char *>(line.points.constData()), n * lineV2PointSize);

    writer.putField(6, item.timestamp);
    std::uint8_t last = 6;
    if (item.moveId.counter() != 0) {
        writer.putField(7, item.moveId);
        last = 7;
    }
    if (line.color == Line::ArgbCode) {
        writer.putField(8, line.argbCode);
        last = 8;
    }
    if (item.lineGroupId.counter() != 0) {
        writer.putField(9, item.lineGroupId);
        last = 9;
    }
    writer.putTrailing(item.trailingBytes, last, 9);
}

void writeItemValue(JsonWriter &writer, const SceneLineItem &item)
{
    writer.setFieldNames(fieldnames::line);
    const ::Line &line = item.line;
    writer.putField(1, static_cast<std::int32_t>(line.tool()))
        .putField(2, static_cast<std::int32_t>(line.color))
        .putField(3, line.thicknessScale())
        .putField(4, line.startingLength);
    QJsonArray points;
    for (const LinePoint &point : line.points)
        points.append(linePointJson(point));
    writer.putValue(5, points);
    writer.putField(6, item.timestamp);
    if (item.moveId.counter() != 0)
        writer.putField(7, item.moveId);
    if (line.color == Line::ArgbCode)
        writer.putField(8, line.argbCode);
    if (item.lineGroupId.counter() != 0)
        writer.putField(9, item.lineGroupId);
}

void readItemValue(JsonReader &reader, SceneLineItem &item, std::uint32_t)
{
    reader.setFieldNames(fieldnames::line);
    LineFields fields;
    readLineHead(reader, fields, 0);
    const std::optional<QJsonValue> stored = reader.getValue(5);
    if (!stored)
        return;
    // The binary reader's bound: a line beyond it is no line this program made, and would be
    // stored cut.
    const QJsonArray storedPoints = stored->toArray();
    if (storedPoints.size() > maxLinePoints) {
        LOG_WARNING(lcSceneItem, "Number of points ({}) exceeds maximum ({})", storedPoints.size(),
                    maxLinePoints);
        return;
    }
    QList<LinePoint> points;
    for (const QJsonValue &value : storedPoints) {
        JsonReader point(value.toObject());
        point.setFieldNames(fieldnames::linePoint);
        points.append(linePointFromJson(point));
    }
    readLineRest(reader, item, fields, std::move(points), 0);
    // The points are held in the current form now, whatever version the value came from.
    if (item.fileVersion == 1)
        item.fileVersion = 2;
}

template void readItemValue(MemoryReader &, SceneLineItem &, std::uint32_t);
template void readItemValue(DeviceReader &, SceneLineItem &, std::uint32_t);
template void writeItemValue(MemoryWriter &, const SceneLineItem &);
template void writeItemValue(CountingWriter &, const SceneLineItem &);
template void writeItemValue(DeviceWriter &, const SceneLineItem &);

} // namespace serialization
