#pragma once

// The boundary between a page scene and its page file: which versions are read (3 to 6,
// not below the caller's minimum), which one is written and with which header, and how a
// scene is cut down to the limits of the version-5 layout. The blocks themselves are
// SceneFile's.

#include "scene/pagefile/scenefile.h"

#include "pestd/expected.h"

#include <QList>

#include <cstdint>
#include <memory>
#include <string>

class File;
class Scene;
class SceneLineItem;

struct SceneFileVersion
{
    // Read: the header's version, -1 when unreadable. Write: the version written.
    std::int32_t version = 5;
    // Read: the lowest version accepted.
    std::int32_t minimumVersion = 3;
};

enum class LinesWriteResult { Written = 0, TooLarge = 1, Failed = 2 };

namespace linesfile {

// A page file holds fewer points than this in all.
inline constexpr std::int64_t maxTotalPoints = 7489828;
// A version-5 line longer than this is simplified, then cut.
inline constexpr int maxV5LinePoints = 29990;

using V5Layers = QList<QList<std::shared_ptr<SceneLineItem>>>;

} // namespace linesfile

// file is open for reading at its start.
SceneFile::ReadResult readSceneFile(SceneFileVersion &version, File &file, Scene &scene);
// Whether the page of file (open for reading at its start) reads, into a scene of its own;
// a version this reader does not take passes. The page-file check's decoder.
pestd::expected<void, std::string> decodePageFile(File &file);
// file is open for writing and empty; 5 and anything above 6 take the version-5 path.
LinesWriteResult writeSceneFile(SceneFileVersion &version, File &file, const Scene &scene,
                                std::int32_t requestedVersion);
LinesWriteResult writeSceneFileV6(SceneFileVersion &version, File &file, const Scene &scene);
bool writeSceneFileV5(SceneFileVersion &version, File &file, const linesfile::V5Layers &layers);
