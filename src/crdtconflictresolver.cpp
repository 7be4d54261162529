#include "crdtconflictresolver.h"

#include "entryfile/qzfile.h"
#include "filesystem/file-system.h"
#include "filesystem/file.h"
#include "scene/scenefile.h"
#include "shared/log.h"

#include <QLoggingCategory>

#include <fmt/format.h>

#include <memory>
#include <string>

Q_LOGGING_CATEGORY(lcSyncConflict, "qz.sync.conflict", QtInfoMsg)

namespace crdtconflictresolver {

namespace {

constexpr int kFirstMergeableVersion = 6;

const char *choiceName(Choice choice)
{
    switch (choice) {
    case Choice::None:
        return "Choice::None";
    case Choice::Ours:
        return "Choice::Ours";
    case Choice::Theirs:
        return "Choice::Theirs";
    case Choice::MergedOurs:
        return "Choice::MergedOurs";
    }
    return "Choice::?";
}

std::string versionText(const pestd::expected<int, std::string> &version)
{
    return version ? fmt::format("value({})", version.unwrap_as())
                   : fmt::format("error({})", version.unwrap_error_as());
}

std::unique_ptr<File> openPageFile(const QString &path)
{
    std::unique_ptr<File> file = FileSystem::instance().openFile(path);
    if (!file || !file->open(File::Read)) {
        LOG_WARNING(lcSyncConflict, "unable to open file: {}", path);
        return nullptr;
    }
    return file;
}

} // namespace

Choice resolvePageFiles(const QString &localPath, const QString &remotePath, Choice fallback)
{
    LOG_DEBUG(lcSyncConflict, "Resolving conflict for {}", localPath);
    const std::unique_ptr<File> local = openPageFile(localPath);
    if (!local)
        return fallback;
    const std::unique_ptr<File> remote = openPageFile(remotePath);
    if (!remote)
        return fallback;

    const auto localVersion = entry::file::parseVersion(*local);
    const auto remoteVersion = entry::file::parseVersion(*remote);
    if (!localVersion || !remoteVersion) {
        LOG_WARNING(lcSyncConflict, "File versions {} and {}, fallback to {} for {}",
                    versionText(localVersion), versionText(remoteVersion), choiceName(fallback),
                    remotePath);
        return fallback;
    }
    if (localVersion.unwrap_as() < kFirstMergeableVersion
        || remoteVersion.unwrap_as() < kFirstMergeableVersion) {
        LOG_WARNING(lcSyncConflict, "File versions {} and {}, keeping both copies of {}",
                    versionText(localVersion), versionText(remoteVersion), localPath);
        return Choice::None;
    }

    const SceneFile::MergeResult merge = SceneFile::readForMerge(
        {local->device(), local->fileName()}, {remote->device(), remote->fileName()});
    if (merge.result != SceneFile::ReadResult::read())
        return Choice::None;
    if (merge.decision == MigrationInfo::Decision::all(false))
        return Choice::Ours;
    if (merge.decision == MigrationInfo::Decision::all(true))
        return Choice::Theirs;
    return Choice::None;
}

} // namespace crdtconflictresolver
