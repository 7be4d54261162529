/*
 * Reads the older page format, a plain nesting of layers, lines and points, and fills a scene from
 * it. readLegacySceneFile has readLegacyLayers parse the whole body, which calls readLegacyLine
 * for each line, and touches the scene only once that has succeeded. The format is read strictly
 * in sequence, so the first bad value ends the load; the helpers then log the raw bytes and the
 * line before the failing one. Counts are checked against limits before memory is allocated for
 * them.
 */
#include "scene/pagefile/legacypage.h"

#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "serialization/scenefile-log.h"

#include "shared/log.h"

#include <QMetaEnum>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace scenefile {

namespace {

constexpr qint64 legacyBodyOffset = 43;
constexpr int legacyFloatsPerPoint = 6;
constexpr qint64 legacyPointSize = legacyFloatsPerPoint * 4;
constexpr int legacyDebugPointCount = 14;

// When valid is false, value is either zero after a short read or the number that was read but
// refused by the validator.
template<typename T>
struct LegacyValue
{
    T value {};
    bool valid = false;
};

void dumpLegacyBytes(const QByteArray &bytes)
{
    QStringList binary;
    QStringList hex;
    for (const char c : bytes) {
        // Without the cast, a byte of 0x80 or above would be negative where char is signed and
        // print sign-extended. Byte 0x0A appears as 00001010 and 0A.
        const auto byte = static_cast<unsigned char>(c);
        binary << QStringLiteral("%1").arg(byte, 8, 2, QLatin1Char('0'));
        hex << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    LOG_WARNING(lcSceneFile, "{} byte(s) of payload: binary={}; hex={}", bytes.size(),
                binary.join(QLatin1Char(' ')), hex.join(QLatin1Char(' ')));
}

void warnLegacyShortRead(qint64 expected, qint64 got, const QIODevice &device)
{
    LOG_WARNING(lcSceneFile, "Failed to read {} byte(s) (read {} byte(s) @ pos={})", expected, got,
                device.pos());
}

// T is one of std::int32_t, std::uint32_t, float, double, stored little-endian.
template<typename T, typename Validator>
LegacyValue<T> readLegacyValidated(QIODevice &device, Validator &&validator)
{
    char raw[sizeof(T)] = {};
    // read returns -1 on an error. It is raised to 0 because QByteArray treats a negative size as
    // a request to look for a terminating zero.
    const qint64 got = std::max<qint64>(device.read(raw, sizeof(T)), 0);
    if (got != qint64(sizeof(T))) {
        warnLegacyShortRead(qint64(sizeof(T)), got, device);
        dumpLegacyBytes(QByteArray(raw, got));
        return {};
    }
    using Bits = std::conditional_t<sizeof(T) == 8, quint64, quint32>;
    // The byte order is fixed on an unsigned integer of the same width, and only then are the bits
    // copied into T, so a swapped pattern never passes through a float or double. Bytes 05 00 00
    // 00 give 5 on any host.
    Bits bits = 0;
    std::memcpy(&bits, raw, sizeof(T));
    bits = qFromLittleEndian(bits);
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    // A refused value has already been consumed, and the logged position is the one behind it.
    if (!validator(value)) {
        LOG_WARNING(lcSceneFile, "item {} (@ pos={}) falls outside the valid range", value,
                    device.pos());
        dumpLegacyBytes(QByteArray(raw, sizeof(T)));
        return {value, false};
    }
    return {value, true};
}

// Both ends are included, so a count of 0 is accepted wherever the minimum is 0.
auto legacyInRange(std::int32_t minimum, std::int32_t maximum)
{
    return [minimum, maximum](std::int32_t v) { return minimum <= v && v <= maximum; };
}

template<typename E>
const char *legacyKey(int value)
{
    // An unknown value yields an empty string, since the formatter does not accept a null char
    // pointer.
    const char *key = QMetaEnum::fromType<E>().valueToKey(value);
    return key ? key : "";
}

template<typename E>
bool legacyHasKey(std::uint32_t value)
{
    // The limit has to be tested before the cast: 0xFFFFFFFF would turn into -1 and be looked up
    // as that key.
    return value <= std::uint32_t(std::numeric_limits<int>::max())
        && QMetaEnum::fromType<E>().valueToKey(int(value)) != nullptr;
}

// Logs the line before the failing one, as a wrong point count there shows up only when the next
// line is read. It changes and rejects nothing.
void debugLegacyLine(const QList<std::shared_ptr<SceneItem>> &lines, int lineIndex)
{
    if (lineIndex <= 0 || lines.size() < lineIndex) {
        LOG_WARNING(lcSceneFile, "Offending line #{}: no previous line to debug", lineIndex);
        return;
    }
    const auto *item = dynamic_cast<const SceneLineItem *>(lines.at(lineIndex - 1).get());
    if (!item)
        return;
    const Line &line = item->line;
    LOG_WARNING(
        lcSceneFile, "Stats on line #{}: tool={}, color={}, thick={}, startLen={}, points#: {}",
        lineIndex - 1, legacyKey<Line::Tool>(line.tool()), legacyKey<Line::Color>(line.color),
        line.thicknessScale(), line.startingLength, line.pointCount());
    const int count = line.pointCount();
    // Goes backwards from the last point, nearest to the failure, over at most 14 points: for 20
    // points the indices 19 down to 6, for 5 points 4 down to 0.
    for (int index = count - 1; index >= std::max(0, count - legacyDebugPointCount); --index) {
        const LinePoint &p = line.points.at(index);
        // Copies: the packed point's fields are not aligned for the formatter's references.
        const float x = p.x;
        const float y = p.y;
        // Speed and width are divided by 4 before the test, so a stored width of 4000 counts as
        // 1000 and is the lowest reported as suspicious.
        const float speed = p.speed / 4.0f;
        const float width = p.width / 4.0f;
        const float direction = p.directionValue();
        const float pressure = p.pressureValue();
        const bool suspicious = x < -65000 || x > 65000 || y < -65000 || y > 65000
            || speed >= 100000 || width >= 1000 || direction < -6.29f || direction > 6.29f
            || pressure < -0.1f || pressure > 1.1f;
        if (suspicious)
            LOG_WARNING(lcSceneFile,
                        "Suscpicious point @idx={} at line {}: x={}, y={}, speed={}, dir={}, "
                        "width={}, pressure={}",
                        index, lineIndex - 1, x, y, speed, direction, width, pressure);
        else
            LOG_WARNING(lcSceneFile, "Point at index {} is not suspicious", index);
    }
}

} // namespace

// Reads tool, colour, thickness, the starting length in version 5 only, the point count and then
// the points. On failure the device is left in the middle of the record, so the caller cannot go
// on with the next line.
std::optional<Line> readLegacyLine(QIODevice &device, int version, int lineIndex, int layerIndex,
                                   std::int64_t pointsSoFar)
{
    const auto tool = readLegacyValidated<std::uint32_t>(
        device, [](std::uint32_t v) { return legacyHasKey<Line::Tool>(v); });
    if (!tool.valid) {
        LOG_WARNING(lcSceneFile, "Failed to read a valid line tool in (line {}, layer {})",
                    lineIndex, layerIndex);
        return std::nullopt;
    }
    const auto color = readLegacyValidated<std::uint32_t>(
        device, [](std::uint32_t v) { return legacyHasKey<Line::Color>(v); });
    if (!color.valid) {
        LOG_WARNING(lcSceneFile, "Failed to read a valid line color in (line {}, layer {})",
                    lineIndex, layerIndex);
        return std::nullopt;
    }
    // NaN fails the comparison and is refused with the negative values.
    const auto thickness = readLegacyValidated<double>(device, [](double v) { return v >= 0; });
    if (!thickness.valid) {
        LOG_WARNING(lcSceneFile, "Failed to read a valid thickness in (line {}, layer {})",
                    lineIndex, layerIndex);
        return std::nullopt;
    }
    float startingLength = 0;
    if (version == 5) {
        // The validator accepts any float, so only a short read can fail here.
        const auto length = readLegacyValidated<float>(device, [](float) { return true; });
        if (!length.valid) {
            LOG_WARNING(lcSceneFile,
                        "Failed to read a valid starting length in (line {}, layer {})", lineIndex,
                        layerIndex);
            return std::nullopt;
        }
        startingLength = length.value;
    }
    LOG_DEBUG(lcSceneFile,
              "Next line #{} (layer {}, pos={}): tool={}, color={}, thick={}, startLen={}",
              lineIndex, layerIndex, device.pos(), legacyKey<Line::Tool>(int(tool.value)),
              legacyKey<Line::Color>(int(color.value)), thickness.value, startingLength);

    const auto count
        = readLegacyValidated<std::int32_t>(device, legacyInRange(0, legacyMaxPointsPerLine));
    if (!count.valid) {
        LOG_WARNING(lcSceneFile, "Invalid number of points in line {}, layer {}", lineIndex,
                    layerIndex);
        return std::nullopt;
    }
    const int n = count.value;
    // The total has to stay below the limit; reaching it exactly is already refused. The sum is
    // 64-bit and cannot overflow, and the test comes before the point buffer is allocated.
    if (pointsSoFar + n >= legacyPointLimit) {
        LOG_WARNING(lcSceneFile, "Too many points in total: total so far={}, this line={}, max={}",
                    pointsSoFar, n, legacyPointLimit);
        return std::nullopt;
    }
    LOG_DEBUG(lcSceneFile, "Line #{} (layer {}, pos={}): {} point(s)", lineIndex, layerIndex,
              device.pos(), n);

    Line line;
    line.setTool(static_cast<Line::Tool>(tool.value));
    line.color = static_cast<Line::Color>(color.value);
    // No ARGB value is read from the record, so each line gets this constant.
    line.argbCode = 0xff000000;
    line.setThicknessScale(thickness.value);
    line.startingLength = startingLength;
    // A line without points is valid and is returned with its other fields set.
    if (n > 0) {
        // The size is 64-bit because legacyPointSize is: 100 points take 2400 bytes, held as 600
        // floats.
        const qint64 size = n * legacyPointSize;
        std::vector<float> floats(std::size_t(n) * legacyFloatsPerPoint);
        const qint64 got
            = std::max<qint64>(device.read(reinterpret_cast<char *>(floats.data()), size), 0);
        if (got != size) {
            warnLegacyShortRead(size, got, device);
            return std::nullopt;
        }
        line.points.resize(n);
        for (int i = 0; i < n; ++i) {
            float f[legacyFloatsPerPoint];
            // Point i starts at float i × 6, so value 3 of point 2 is float 15 of the buffer.
            for (int k = 0; k < legacyFloatsPerPoint; ++k)
                f[k] = qFromLittleEndian(floats[std::size_t(i) * legacyFloatsPerPoint + k]);
            line.points[i] = LinePoint::fromFloats(f);
        }
        // The points were written straight into the list, so bounds cached earlier would not cover
        // them.
        line.invalidateBoundingRect();
    }
    return line;
}

std::optional<LegacyLayers> readLegacyLayers(const SceneFile::FileHandle &handle, int version)
{
    QIODevice &device = *handle.device;
    // A device already beyond the offset is read from where it stands. A sequential device cannot
    // seek, so the caller must have brought it to the layer count.
    if (!device.isSequential() && device.pos() < legacyBodyOffset)
        device.seek(legacyBodyOffset);

    const auto layerCount
        = readLegacyValidated<std::int32_t>(device, legacyInRange(0, legacyMaxLayers));
    if (!layerCount.valid) {
        LOG_WARNING(lcSceneFile, "Failed to read the number of layers");
        return std::nullopt;
    }
    LOG_DEBUG(lcSceneFile, "{} layer(s) detected (at position={})", layerCount.value, device.pos());

    LegacyLayers layers;
    // Counts the points of kept lines only, so skipped version 3 lines do not use up the total
    // limit.
    std::int64_t pointsKept = 0;
    for (int i = 0; i < layerCount.value; ++i) {
        const auto lineCount
            = readLegacyValidated<std::int32_t>(device, legacyInRange(0, legacyMaxLinesPerLayer));
        if (!lineCount.valid) {
            LOG_WARNING(lcSceneFile, "Failed to read the number of lines in layer {}", i);
            return std::nullopt;
        }
        LOG_DEBUG(lcSceneFile, "{} line(s) should be present in layer {} (at position={})",
                  lineCount.value, i, device.pos());
        QList<std::shared_ptr<SceneItem>> lines;
        for (int j = 0; j < lineCount.value; ++j) {
            std::optional<Line> line = readLegacyLine(device, version, j, i, pointsKept);
            if (!line) {
                LOG_WARNING(lcSceneFile, "Failed to consume line #{} (layer {})", j, i);
                debugLegacyLine(lines, j);
                return std::nullopt;
            }
            // Version 3 stored taps that draw nothing.
            if (version == 3 && line->pointCount() < 3) {
                LOG_DEBUG(lcSceneFile, "version {}, invisible line #{} is deliberately skipped", 3,
                          j);
                // The line's bytes are consumed by now, so the loop goes on at the start of the
                // next line.
                continue;
            }
            // Has to come before the append, which moves the points out of the line.
            pointsKept += line->pointCount();
            lines.append(std::make_shared<SceneLineItem>(std::move(*line)));
        }
        layers.append(lines);
    }
    LOG_DEBUG(lcSceneFile, "{} point(s) in total in \"{}\"", pointsKept, handle.fileName);
    return layers;
}

bool readLegacySceneFile(const SceneFile::FileHandle &handle, Scene *scene, int version)
{
    // Parsing into a separate structure first means that a damaged file leaves the scene as it
    // was.
    std::optional<LegacyLayers> layers = readLegacyLayers(handle, version);
    if (!layers)
        return false;
    scene->reset(1);
    // The list is taken once after the reset, so nodes added in the loop do not shift its indices.
    // If the reset leaves one layer, a file with three puts its first into that layer and adds two
    // nodes under the root. A file with no layers still resets the scene and succeeds.
    const QList<Scene::LayerState> states = scene->layerStates();
    for (qsizetype i = 0; i < layers->size(); ++i) {
        const crdt::Id id = i < states.size()
            ? states.at(i).id
            : scene->tree().addNode(SceneTree::rootId, QString(), -1);
        if (const auto node = scene->tree().findNode(id))
            node->appendItems(layers->at(i));
    }
    scene->setPristine(false);
    return true;
}

} // namespace scenefile
