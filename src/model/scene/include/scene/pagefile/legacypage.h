#pragma once

// Page files of versions 3 to 5, from before the block layout: after the text header a
// layer count, per layer a line count, per line its tool, colour, thickness, (version 5) its
// starting length and its points as six f32 each, all little-endian. Reading is strict: a
// value out of range or a short read fails the whole file, and the scene is only touched
// once everything has been read.

#include "scene/items/line.h"
#include "scene/items/sceneitem.h"
#include "scene/pagefile/scenefile.h"

#include <QIODevice>
#include <QList>

#include <cstdint>
#include <memory>
#include <optional>

class Scene;

namespace scenefile {

inline constexpr int legacyMaxLayers = 10;
inline constexpr int legacyMaxLinesPerLayer = 131071;
inline constexpr int legacyMaxPointsPerLine = 30000;
// Points of all kept lines of a file stay below this.
inline constexpr std::int64_t legacyPointLimit = 7489828;

using LegacyLayers = QList<QList<std::shared_ptr<SceneItem>>>;

// Replaces the scene's layers and lines with the file's; false (scene untouched) when the
// file cannot be read.
bool readLegacySceneFile(const SceneFile::FileHandle &handle, Scene *scene, int version);

// One list of line items per layer of the file, in file order; nothing when the file cannot
// be read. The device is read on from the end of the text header.
std::optional<LegacyLayers> readLegacyLayers(const SceneFile::FileHandle &handle, int version);

// Line lineIndex of layer layerIndex; pointsSoFar counts the points of the lines kept so far.
std::optional<Line> readLegacyLine(QIODevice &device, int version, int lineIndex, int layerIndex,
                                   std::int64_t pointsSoFar);

} // namespace scenefile
