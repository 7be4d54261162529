/*
 * Writes a Scene to a page file in version 5 or 6. writeSceneFile picks the route: 6 goes to
 * writeSceneFileV6, which counts the points and leaves the content to SceneFile; for version 5,
 * collectV5Layers first gathers lines within the format's limits and writeSceneFileV5 stores them
 * as flat little-endian records. Both routes check sizes before the first byte is written, so
 * TooLarge leaves the file untouched, while Failed can leave a partial one.
 */
#include "worker/page/linesfile.h"

#include "page-log.h"

#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/pagefile/legacypage.h"
#include "scene/pagefile/pagefile-header.h"

#include "filesystem/file.h"

#include "shared/log.h"

#include <QtEndian>

#include <cstring>
#include <vector>

namespace {

// A short write counts as failure, so callers need to test only one result.
bool writeWhole(File &file, const void *data, qint64 size)
{
    return file.write(std::span<const char>(static_cast<const char *>(data),
                                            static_cast<std::size_t>(size)))
        == size;
}

// The size in the file is that of T, so callers cast counts to qint32; a plain size() would take
// eight bytes on a 64-bit machine.
template<typename T>
bool writeLittleEndian(File &file, T value)
{
    const T stored = qToLittleEndian(value);
    return writeWhole(file, &stored, sizeof stored);
}

bool writeFloatLE(File &file, float value)
{
    // The byte order is applied to the integer bits, because a float with its bytes swapped is a
    // different number and may not keep its bits when copied.
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return writeLittleEndian(file, bits);
}

bool writeDoubleLE(File &file, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return writeLittleEndian(file, bits);
}

void appendFloatLE(std::vector<char> &buffer, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = qToLittleEndian(bits);
    const char *bytes = reinterpret_cast<const char *>(&bits);
    buffer.insert(buffer.end(), bytes, bytes + sizeof bits);
}

// The layers of a version-5 file: the reader takes at most legacyMaxLayers layers of at most
// legacyMaxLinesPerLayer lines, so the writer goes exactly as far. Lines that would not fit
// are simplified and, when still too long, cut.
std::optional<linesfile::V5Layers> collectV5Layers(const Scene &scene)
{
    linesfile::V5Layers layers;
    std::int64_t total = 0;
    const QList<Scene::LayerState> states = scene.layerStates();
    for (int index = 0; index < states.size(); ++index) {
        LOG_DEBUG(lcLinesFile, "Storing layer {}", index);
        // Layers past the limit are left out and the collection goes on, whereas too many lines in
        // one layer make all of it fail.
        if (index >= scenefile::legacyMaxLayers) {
            LOG_WARNING(lcLinesFile, "Invalid number of layers {}", states.size());
            break;
        }
        QList<std::shared_ptr<SceneLineItem>> lines;
        const auto node = scene.tree().findNode(states.at(index).id);
        const QList<SceneItemPtr> items = node ? node->items(0) : QList<SceneItemPtr>();
        for (const SceneItemPtr &item : items) {
            // Only lines go into this layout; for pages stored this way, loadHighlights takes the
            // text highlights from a side file.
            if (!item || item->type() != SceneItem::Line)
                continue;
            if (lines.size() >= scenefile::legacyMaxLinesPerLayer) {
                LOG_WARNING(lcLinesFile, "Invalid number of lines {}", items.size());
                return std::nullopt;
            }
            auto lineItem = std::static_pointer_cast<SceneLineItem>(item);
            const int count = lineItem->line.pointCount();
            // Both limits are exclusive. With the total 10 points below maxTotalPoints, a short
            // line of 9 is taken as it is, and one of 10 goes on to be simplified.
            if (count < linesfile::maxV5LinePoints && total + count < linesfile::maxTotalPoints) {
                lines.append(lineItem);
                total += count;
                continue;
            }
            LOG_WARNING(lcLinesFile,
                        "Invalid number of points: {} total points {} of max {} trying to simplify",
                        count, total, linesfile::maxTotalPoints);
            Line simplified = lineItem->line.simplify(1.0, 0.1, 0.5, 1.0);
            // The total is tested with the full simplified count, before any cut to
            // maxV5LinePoints. A page that is still too long in total is refused, not shortened.
            if (total + simplified.pointCount() >= linesfile::maxTotalPoints) {
                LOG_WARNING(lcLinesFile, "Too many points in total");
                return std::nullopt;
            }
            if (simplified.pointCount() >= linesfile::maxV5LinePoints) {
                LOG_WARNING(lcLinesFile, "Invalid number of points when simplified: {}, capping",
                            simplified.pointCount());
                simplified.points.resize(linesfile::maxV5LinePoints);
                // The cut drops points from the end, so bounds worked out for the longer line no
                // longer hold.
                simplified.invalidateBoundingRect();
            }
            // Counted after the cut, so the total is that of the points to be written.
            total += simplified.pointCount();
            lines.append(std::make_shared<SceneLineItem>(std::move(simplified)));
        }
        layers.append(lines);
    }
    return layers;
}

} // namespace

LinesWriteResult writeSceneFile(SceneFileVersion &version, File &file, const Scene &scene,
                                std::int32_t requestedVersion)
{
    // readSceneFile takes versions from 3 on, but nothing below 5 is written.
    if (requestedVersion < 5)
        return LinesWriteResult::Failed;
    if (requestedVersion == 6)
        return writeSceneFileV6(version, file, scene);
    const std::optional<linesfile::V5Layers> layers = collectV5Layers(scene);
    if (!layers)
        return LinesWriteResult::TooLarge;
    return writeSceneFileV5(version, file, *layers) ? LinesWriteResult::Written
                                                    : LinesWriteResult::Failed;
}

LinesWriteResult writeSceneFileV6(SceneFileVersion &version, File &file, const Scene &scene)
{
    const auto nodes = scene.tree().sortedNodes();
    std::int64_t lines = 0;
    std::int64_t points = 0;
    // The limit applies to the lines of all nodes together; unlike version 5, no line or layer is
    // limited by itself here. Reaching the limit ends the count at once.
    for (const auto &node : nodes) {
        const QList<SceneItemPtr> items = node->items(SceneItem::Line);
        lines += items.size();
        for (const SceneItemPtr &item : items) {
            points += static_cast<const SceneLineItem &>(*item).line.pointCount();
            if (points >= linesfile::maxTotalPoints) {
                LOG_WARNING(lcLinesFile, "Too many points in total for: {} >= {}", points,
                            linesfile::maxTotalPoints);
                return LinesWriteResult::TooLarge;
            }
        }
    }
    LOG_DEBUG(lcLinesFile, "Writing scene file with {} nodes, {} lines, and {} points",
              nodes.size(), lines, points);
    const QByteArray header = scenefile::versionHeader(6);
    if (!writeWhole(file, header.constData(), header.size())) {
        LOG_WARNING(lcLinesFile, "Failed to write header");
        return LinesWriteResult::Failed;
    }
    const SceneFile::FileHandle handle {file.device(), file.fileName()};
    if (!SceneFile::writeV6(handle, &scene, SceneFile::defaultBlockBufferSize,
                            SceneFile::defaultMaxPayloadLength))
        return LinesWriteResult::Failed;
    // Set only after everything has been written, so after a failure the caller still sees the
    // earlier value.
    version.version = 6;
    return LinesWriteResult::Written;
}

// After the header come the layer count and, for each layer, its line count and lines. A line is
// tool, colour, thickness as a double, starting length and point count, 4 + 4 + 8 + 4 + 4 = 24
// bytes, followed by six floats, again 24 bytes, for each point; a line of 10 points takes 264. A
// failure returns at once and leaves what was written so far.
bool writeSceneFileV5(SceneFileVersion &version, File &file, const linesfile::V5Layers &layers)
{
    const QByteArray header = scenefile::versionHeader(5);
    if (!writeWhole(file, header.constData(), header.size())) {
        LOG_WARNING(lcLinesFile, "Failed to write header");
        return false;
    }
    if (!writeLittleEndian(file, static_cast<qint32>(layers.size()))) {
        LOG_WARNING(lcLinesFile, "Failed to write layercount");
        return false;
    }
    std::vector<char> buffer;
    for (const auto &layer : layers) {
        if (!writeLittleEndian(file, static_cast<qint32>(layer.size()))) {
            LOG_WARNING(lcLinesFile, "Failed to write linecount");
            return false;
        }
        for (const auto &item : layer) {
            const Line &line = item->line;
            const qint32 meta[2] = {qToLittleEndian(static_cast<qint32>(line.tool())),
                                    qToLittleEndian(static_cast<qint32>(line.color))};
            if (!writeWhole(file, meta, sizeof meta)) {
                LOG_WARNING(lcLinesFile, "Failed to write line metadata");
                return false;
            }
            if (!writeDoubleLE(file, line.thicknessScale())) {
                LOG_WARNING(lcLinesFile, "Failed to write thickness");
                return false;
            }
            if (!writeFloatLE(file, line.startingLength)) {
                LOG_WARNING(lcLinesFile, "Failed to write starting length..");
                return false;
            }
            if (!writeLittleEndian(file, static_cast<qint32>(line.pointCount()))) {
                LOG_WARNING(lcLinesFile, "Failed to write point count");
                return false;
            }
            // The count of 0 is already in the file, so a reader knows that no points follow.
            if (line.points.isEmpty()) {
                LOG_DEBUG(lcLinesFile, "no points");
                continue;
            }
            buffer.clear();
            // One buffer serves all lines, so a line's points cost one write instead of six a
            // point. For 100 points it reserves 2,400 bytes, and clear() keeps the memory for the
            // next line.
            buffer.reserve(static_cast<std::size_t>(line.pointCount()) * 24);
            for (const LinePoint &point : line.points) {
                appendFloatLE(buffer, point.x);
                appendFloatLE(buffer, point.y);
                appendFloatLE(buffer, point.speedValue());
                appendFloatLE(buffer, point.directionValue());
                appendFloatLE(buffer, point.widthValue());
                appendFloatLE(buffer, point.pressureValue());
            }
            if (!writeWhole(file, buffer.data(), static_cast<qint64>(buffer.size()))) {
                LOG_WARNING(lcLinesFile, "Failed to write points");
                return false;
            }
        }
    }
    version.version = 5;
    return true;
}
