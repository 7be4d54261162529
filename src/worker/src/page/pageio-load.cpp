/*
 * Loads a page from disk: the lines file goes into the page's scene, then metadata and highlights
 * are added from their own files. loadPage calls loadLines, which tries the page file and its
 * .tmp, .backup and .remote copies in that order, as far as the options allow, and reads each
 * through readSceneFile. The outcome travels back as a status with a version, plus a file
 * signature when copies exist but none could be read.
 */
#include "worker/page/pageio.h"

#include "page-log.h"

#include "scene/scene.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

PageIO::LoadPageResult PageIO::loadPage(Page &page, const PageFilesLocator &locator,
                                        const LoadOptions &options)
{
    // A failure here is only logged; loading goes on, since files that are there can still be
    // read.
    if (!FileSystem::instance().mkpath(locator.files.documentPath()))
        LOG_WARNING(lcPageIO, "Unable to create lines directory");
    const LoadPageResult result = loadLines(page, locator, options);
    // loadLines reports version 5 with NoFile, so a page that has no lines file still gets its
    // metadata and highlights. Version 6 skips both separate files, as do the error statuses.
    if ((result.status == LoadPageStatus::Success || result.status == LoadPageStatus::NoFile)
        && result.version != 6) {
        if (!loadPageMetadata(page, locator.files.pageMetadataPath(locator.pageId)))
            LOG_DEBUG(lcPageIO, "Failed loading page metadata {} {}", locator.files.id().toString(),
                      locator.pageId);
        loadHighlights(page, locator.files.pageHighlightsPath(locator.pageId));
    }
    return result;
}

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

    // The last candidate found on disk, whether or not it could be read. Still empty after the
    // loop means that none existed, which is NoFile and not an error.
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
        // The page file was asked for but absent, and another copy was read: that copy takes its
        // place. With P missing and P.tmp readable, P.tmp is renamed to P. When the options leave
        // the page file out, the flag stays false and nothing is renamed.
        if (pageFileMissing) {
            (void)fs.rename(lastExisting, pagePath);
            LOG_WARNING(lcPageIO, "Moved intermediate file {} back to missing {}", lastExisting,
                        pagePath);
        }
        LOG_DEBUG(lcPageIO, "Lines file loaded successfully with version: {}", lastRead.version);
        return {LoadPageStatus::Success, lastRead.version, {}};
    }
    if (lastRead.versionError) {
        LOG_DEBUG(lcPageIO, "Lines file loaded with version error: {}", lastRead.version);
        return {LoadPageStatus::LinesFileVersionError, lastRead.version, {}};
    }
    // Copies exist but none was readable. The signature describes the last one tried: with P and
    // P.backup both unreadable, it is that of P.backup.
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
    // The leading :: picks the free function; the member of the same name would hide it. The
    // version record carries the minimum version in and the version found out.
    const SceneFile::ReadResult read = ::readSceneFile(version, *file, scene);
    LOG_DEBUG(lcPageIO, "Lines read in {} ms", timer.elapsed());
    return {read.success != 0, read.versionError != 0, version.version};
}

// Joins the text after the path's last dot, the size and the first 8 hex digits of the SHA-256
// with colons. A 120-byte "p.backup" gives "backup:120:" and then the 8 digits. If the file cannot
// be opened or hashed, the first two parts stand alone.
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

// False means only that the file is absent. Content that does not parse as a JSON object sets
// empty metadata and still returns true.
bool PageIO::loadPageMetadata(Page &page, const QString &path)
{
    FileSystem &fs = FileSystem::instance();
    if (!fs.exists(path))
        return false;
    const QByteArray bytes = fs.readFile(path, FileSystem::MaxReadSize);
    page.setMetadataJson(QJsonDocument::fromJson(bytes).object());
    return true;
}
