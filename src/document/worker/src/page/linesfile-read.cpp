/*
 * Reads a page file into a Scene. readSceneFile parses the version from the file, checks it
 * against the supported range and the caller's minimum, and hands the rest to SceneFile;
 * decodePageFile runs it on a throwaway scene to test whether a file reads.
 */
#include "worker/page/linesfile.h"

#include "page-log.h"

#include "entryfile/qzfile.h"

#include "scene/model/scene.h"

#include "filesystem/file.h"

#include "shared/log.h"

#include <QFileInfo>

SceneFile::ReadResult readSceneFile(SceneFileVersion &version, File &file, Scene &scene)
{
    const pestd::expected<int, std::string> parsed = entry::file::parseVersion(file);
    if (!parsed) {
        version.version = -1;
        LOG_WARNING(lcLinesFile, "Unable to parse version:{}", parsed.unwrap_error_as());
        return SceneFile::ReadResult::failed();
    }
    version.version = parsed.unwrap_as();
    // The version stays in the out parameter even when the file is refused. Refusal gives
    // newerVersion(), which callers can tell from the failed() of a version that does not parse.
    if (version.version < 3 || version.version > 6) {
        LOG_WARNING(lcLinesFile, "Unsupported version ({}) in {}", version.version,
                    file.fileName());
        return SceneFile::ReadResult::newerVersion();
    }
    if (version.version < version.minimumVersion) {
        LOG_WARNING(lcLinesFile, " Version supported, but not allowed {} < {} for {}",
                    version.version, version.minimumVersion, file.fileName());
        return SceneFile::ReadResult::newerVersion();
    }
    LOG_DEBUG(lcLinesFile, "Reading data from file {}, version={}", file.fileName(),
              version.version);
    const SceneFile::FileHandle handle {file.device(), file.fileName()};
    return SceneFile::readFile(handle, &scene, version.version, SceneFile::defaultBlockBufferSize,
                               SceneFile::defaultMaxPayloadLength);
}

pestd::expected<void, std::string> decodePageFile(File &file)
{
    Scene scene {scene::makeSceneHelpers};
    SceneFileVersion version;
    const SceneFile::ReadResult read = readSceneFile(version, file, scene);
    // A version that is not accepted counts as no error here, since such a file need not be
    // damaged; other failures give the message.
    if (read.success || read.versionError)
        return {};
    return pestd::make_unexpected(fmt::format("The page in {} does not read",
                                              QFileInfo(file.fileName()).fileName().toStdString()));
}
