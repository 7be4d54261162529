#include "worker/page/pageio.h"

#include "page-log.h"

#include "scene/model/scene.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

PageIO::LoadPageResult PageIO::loadPage(Page &page, const PageFilesLocator &locator,
                                        const LoadOptions &options)
{
    if (!FileSystem::instance().mkpath(locator.files.documentPath()))
        LOG_WARNING(lcPageIO, "Unable to create lines directory");
    const LoadPageResult result = loadLines(page, locator, options);
    if ((result.status == LoadPageStatus::Success || result.status == LoadPageStatus::NoFile)
        && result.version != 6) {
        if (!loadPageMetadata(page, locator.files.pageMetadataPath(locator.pageId)))
            LOG_DEBUG(lcPageIO, "Failed loading page metadata {} {}", locator.files.id().toString(),
                      locator.pageId);
        loadHighlights(page, locator.files.pageHighlightsPath(locator.pageId));
    }
    return result;
}

namespace {

// What an interrupted store leaves beside a page file (see the states in pageio.h), put
// right when the page is opened. A backup newer than the page file is no store's leftover:
// the page file was put there behind the store's back, by an older copy, and the backup is
// the page to keep.
void takeNewerBackup(FileSystem &fs, const QString &pagePath)
{
    const QString backup = pagePath + QStringLiteral(".backup");
    if (!fs.exists(backup) || !fs.exists(pagePath)
        || fs.lastModified(backup) <= fs.lastModified(pagePath))
        return;
    LOG_WARNING(lcPageIO, "Backup {} is newer than its page file, taking it", backup);
    if (!fs.replace(backup, pagePath))
        LOG_WARNING(lcPageIO, "Failed to move {} back to {}", backup, pagePath);
}

// Once the page file holds a whole copy, a temporary file is a store that never finished
// and a backup one whose last step did not run: neither holds anything newer.
void removeStoreLeftovers(FileSystem &fs, const QString &pagePath)
{
    bool removed = false;
    for (const QString &leftover :
         {pagePath + QStringLiteral(".tmp"), pagePath + QStringLiteral(".backup")}) {
        if (!fs.exists(leftover))
            continue;
        LOG_INFO(lcPageIO, "Removing {} left by an interrupted store", leftover);
        if (fs.remove(leftover))
            removed = true;
        else
            LOG_WARNING(lcPageIO, "Failed to remove {}", leftover);
    }
    if (removed && !fs.sync(pagePath, FileSystem::SyncScope::FolderEntry))
        LOG_WARNING(lcPageIO, "Failed to flush the folder of {}", pagePath);
}

} // namespace

PageIO::LoadPageResult PageIO::loadLines(Page &page, const PageFilesLocator &locator,
                                         const LoadOptions &options)
{
    FileSystem &fs = FileSystem::instance();
    const QString pagePath = locator.files.pageLinesPath(locator.pageId);
    QStringList candidates;
    if (pagePath.isEmpty()) {
        LOG_DEBUG(lcPageIO, "Unable to find file on disk for: {}", locator.pageId);
        return {LoadPageStatus::NoFile, 5, {}};
    }
    if (options.includePageFile)
        candidates << pagePath;
    if (options.includeTemporaryFile)
        candidates << pagePath + QStringLiteral(".tmp");
    if (options.includeBackupFile)
        candidates << pagePath + QStringLiteral(".backup");
    if (options.includeRemoteFile)
        candidates << pagePath + QStringLiteral(".remote");
    // Only an ordinary load looks at every copy a store leaves.
    const bool ordinaryLoad
        = options.includePageFile && options.includeTemporaryFile && options.includeBackupFile;
    if (ordinaryLoad)
        takeNewerBackup(fs, pagePath);

    QString lastExisting;
    ReadResult lastRead;
    bool pageFileMissing = false;
    for (const QString &candidate : std::as_const(candidates)) {
        if (!fs.exists(candidate)) {
            LOG_DEBUG(lcPageIO, "Unable to find file: {}", candidate);
            if (candidate == pagePath)
                pageFileMissing = true;
            continue;
        }
        lastExisting = candidate;
        page.ensureScene(locator.files, locator.pageId);
        lastRead = readSceneFile(candidate, page.scene(), options.minimumVersion);
        // A copy this program cannot read (written by a newer one) may well be the newest
        // content: an older copy read in its place would be stored over it, so the walk
        // stops and the page stays unwritable.
        if (lastRead.success || lastRead.versionError)
            break;
    }
    if (lastExisting.isEmpty()) {
        LOG_DEBUG(lcPageIO, "Unable to find file on disk for: {}", pagePath);
        return {LoadPageStatus::NoFile, 5, {}};
    }
    if (lastRead.success) {
        if (pageFileMissing) {
            (void)fs.rename(lastExisting, pagePath);
            LOG_WARNING(lcPageIO, "Moved intermediate file {} back to missing {}", lastExisting,
                        pagePath);
        }
        if (ordinaryLoad && (lastExisting == pagePath || pageFileMissing) && fs.exists(pagePath))
            removeStoreLeftovers(fs, pagePath);
        LOG_DEBUG(lcPageIO, "Lines file loaded successfully with version: {}", lastRead.version);
        return {LoadPageStatus::Success, lastRead.version, {}};
    }
    if (lastRead.versionError) {
        LOG_DEBUG(lcPageIO, "Lines file loaded with version error: {}", lastRead.version);
        return {LoadPageStatus::LinesFileVersionError, lastRead.version, {}};
    }
    return {LoadPageStatus::OtherError, 0, fileSignature(lastExisting)};
}

PageIO::ReadResult PageIO::readSceneFile(const QString &path, Scene &scene,
                                         std::int32_t minimumVersion)
{
    QElapsedTimer timer;
    timer.start();
    FileSystem &fs = FileSystem::instance();
    if (!fs.exists(path)) {
        LOG_WARNING(lcPageIO, "No file found: {}", path);
        return {};
    }
    const std::unique_ptr<File> file = fs.openFile(path);
    if (!file->open(File::Read | File::Binary)) {
        LOG_WARNING(lcPageIO, "Unable to open {} for reading", path);
        return {};
    }
    SceneFileVersion version;
    version.minimumVersion = minimumVersion;
    const SceneFile::ReadResult read = ::readSceneFile(version, *file, scene);
    LOG_DEBUG(lcPageIO, "Lines read in {} ms", timer.elapsed());
    return {read.success != 0, read.versionError != 0, version.version};
}

QString PageIO::fileSignature(const QString &path)
{
    FileSystem &fs = FileSystem::instance();
    QStringList parts;
    parts << path.split(QLatin1Char('.')).constLast();
    parts << QString::number(fs.size(path));
    const std::unique_ptr<File> file = fs.openFile(path);
    if (file->open(File::Read | File::Binary)) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (hash.addData(file->device().get()))
            parts << QString::fromLatin1(hash.result().toHex().left(8));
    }
    return parts.join(QLatin1Char(':'));
}

bool PageIO::loadPageMetadata(Page &page, const QString &path)
{
    FileSystem &fs = FileSystem::instance();
    if (!fs.exists(path))
        return false;
    const QByteArray bytes = fs.readFile(path, FileSystem::MaxReadSize);
    page.setMetadataJson(QJsonDocument::fromJson(bytes).object());
    return true;
}
