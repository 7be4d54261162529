// The paths of an entry's files and the presence tests and markers built on them.

#include "entryfile/entry-files.h"
#include "entryfile/filekinds.h"

#include "entryfile/helper-functions.h"
#include "entryfile/id-validation.h"

#include "entryfile-log.h"

#include "filesystem/file-system.h"

namespace entry {

namespace {

// Older documents name their page files by page number instead of page id.
bool isPageNumber(QStringView page)
{
    // Nine digits at most, so an accepted number fits a 32-bit int (999999999 is below
    // 2147483647). The empty string needs its own test, because the loop below would let it pass.
    if (page.isEmpty() || page.size() > 9)
        return false;
    // Compared with '0' to '9' and not by QChar::isDigit(), which also accepts the digits of other
    // scripts.
    for (QChar c : page) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

// The id is checked once, here, and the answer is kept in m_valid. With a refused id entryPath()
// and pageStem() return empty strings, and the methods built on them refuse in turn. m_root ends
// in a slash from here on, which entryPath() relies on when it appends the id.
Files::Files(QStringView root, Id id) : m_root(root.toString()), m_id(std::move(id))
{
    if (!m_root.endsWith(u'/'))
        m_root += u'/';
    m_valid = acceptEntryId(m_id, "entry file set");
}

// Root, id and the tail parts are joined with nothing in between, so the parts bring their own
// slashes and dots. With root "/docs", id "abc" and tail {"/", "p1", ".qz"} the result is
// "/docs/abc/p1.qz".
QString Files::entryPath(std::initializer_list<QStringView> tail) const
{
    if (!m_valid)
        return {};
    QString path = m_root + m_id.toString();
    for (QStringView part : tail)
        path += part;
    return path;
}

// Returns the page unchanged if it may be used in a file name and an empty string if not, so
// callers test the result instead of a flag. A page number such as "12" is accepted before
// acceptPageId() is asked.
QString Files::pageStem(QStringView page) const
{
    if (!m_valid)
        return {};
    if (isPageNumber(page) || acceptPageId(page, "entry file set"))
        return page.toString();
    return {};
}

// The gate of the resource methods. It also covers a refused entry id, since pageStem() is empty
// then.
bool Files::isResourceOf(QStringView page, const QString &name) const
{
    return !pageStem(page).isEmpty() && acceptResourceName(name, "entry file set");
}

// The extension brings its own dot (".pdf"), unlike the file type that externalDocumentPath()
// takes ("pdf").
QString Files::pathWithExtension(QStringView extension) const
{
    return entryPath({extension});
}

QString Files::metadataPath() const
{
    return entryPath({u".metadata"});
}
QString Files::contentPath() const
{
    return entryPath({u".content"});
}
QString Files::pageDataPath() const
{
    return entryPath({u".pagedata"});
}
QString Files::localPath() const
{
    return entryPath({u".local"});
}
QString Files::dirtyPath() const
{
    return entryPath({u".dirty"});
}
QString Files::failurePath() const
{
    return entryPath({u".failure"});
}
QString Files::cloudArchivePath() const
{
    return entryPath({u".cloudarchive"});
}
QString Files::crdtPath() const
{
    return entryPath({u".crdt"});
}
QString Files::epubPath() const
{
    return entryPath({u".epub"});
}
QString Files::epubIndexPath() const
{
    return entryPath({u".epubindex"});
}
QString Files::pdfPath() const
{
    return entryPath({u".pdf"});
}
QString Files::tombstonePath() const
{
    return entryPath({u".tombstone"});
}
QString Files::legacyLinesPath() const
{
    return entryPath({u".lines"});
}
// Takes a bare type, such as the strings of the fileType functions, and adds the dot: "pdf" gives
// the same path as pdfPath().
QString Files::externalDocumentPath(QStringView fileType) const
{
    return entryPath({u".", fileType});
}
QString Files::thumbnailsDirectoryPath() const
{
    return entryPath({u".thumbnails"});
}
QString Files::textConversionDirectoryPath() const
{
    return entryPath({u".textconversion"});
}
QString Files::highlightsDirectoryPath() const
{
    return entryPath({u".highlights"});
}
QString Files::documentFilePrefix() const
{
    return entryPath({u""});
}
// Root and id with nothing after them. This is also the directory of the page files, as
// pageLinesPath() goes on with a slash from here.
QString Files::documentPath() const
{
    return entryPath({u""});
}

QStringList Files::documentFilePaths() const
{
    // Without this return a refused id would give a list of empty strings instead of an empty
    // list.
    if (!m_valid)
        return {};
    QStringList paths {contentPath(), pageDataPath(), metadataPath()};
    for (std::u16string_view suffix : kinds::kSourceFileSuffixes)
        paths.append(pathWithExtension(kinds::qs(suffix)));
    // The paths are only built, not looked up, so a caller has to expect names of files that do
    // not exist.
    paths.append({crdtPath(), localPath(), pathWithExtension(u".template")});
    return paths;
}

// A refused page has to end here: joined with an empty stem, the path would be "abc/.qz", which
// looks usable but belongs to no page. The other page paths below follow the same pattern.
QString Files::pageLinesPath(QStringView page) const
{
    const QString stem = pageStem(page);
    return stem.isEmpty() ? QString() : entryPath({u"/", stem, u".qz"});
}

QString Files::pageMetadataPath(QStringView page) const
{
    const QString stem = pageStem(page);
    return stem.isEmpty() ? QString() : entryPath({u"/", stem, u"-metadata.json"});
}

// Thumbnails, conversions and highlights lie in directories next to the page directory
// ("abc.thumbnails/p1.png"), not inside it.
QString Files::pageThumbnailPath(QStringView page) const
{
    const QString stem = pageStem(page);
    return stem.isEmpty() ? QString() : entryPath({u".thumbnails/", stem, u".png"});
}

QString Files::coverThumbnailPath() const
{
    return entryPath({u".thumbnails/cover.png"});
}

QString Files::pageConversionPath(QStringView page) const
{
    const QString stem = pageStem(page);
    return stem.isEmpty() ? QString() : entryPath({u".textconversion/", stem, u".json"});
}

QString Files::pageHighlightsPath(QStringView page) const
{
    const QString stem = pageStem(page);
    return stem.isEmpty() ? QString() : entryPath({u".highlights/", stem, u".json"});
}

// The page's lines file without its ".qz", so "abc/p1" holds the resources of "abc/p1.qz".
QString Files::resourceDirectoryPath(QStringView page) const
{
    const QString stem = pageStem(page);
    return stem.isEmpty() ? QString() : entryPath({u"/", stem});
}

QString Files::resourcePath(QStringView page, const QString &name) const
{
    if (!isResourceOf(page, name))
        return {};
    // The page can be used directly, because isResourceOf() has accepted it and pageStem() would
    // return the same text.
    return entryPath({u"/", page, u"/", name});
}

// Has to name the file that setResourceDeletedMarker() creates, so the suffix must stay equal to
// kDeletedSuffix in helper-functions.cpp. The tombstone and stale paths below are tied to their
// suffixes there in the same way.
QString Files::deletedResourcePath(QStringView page, const QString &name) const
{
    const QString resource = resourcePath(page, name);
    return resource.isEmpty() ? QString() : resource + QStringLiteral(".deleted");
}

QString Files::tombstoneResourcePath(QStringView page, const QString &name) const
{
    const QString resource = resourcePath(page, name);
    return resource.isEmpty() ? QString() : resource + QStringLiteral(".tombstone");
}

QString Files::staleResourcePath(QStringView page) const
{
    const QString stem = pageStem(page);
    return stem.isEmpty() ? QString() : entryPath({u"/", stem, u".staleresources"});
}

// The path relative to the root, in UTF-8, as the marker functions take it. Nothing is checked
// here; the methods of this class call pageStem() or isResourceOf() first.
QByteArray Files::buildPagePath(const Id &id, QStringView page)
{
    return id.data() + '/' + page.toUtf8();
}

QByteArray Files::buildResourcePath(const Id &id, QStringView page, QStringView name)
{
    return id.data() + '/' + page.toUtf8() + '/' + name.toUtf8();
}

// Checks the id itself, as no object has done it for a static call. The root is not part of the
// path, so the same id under two roots shares one lock file.
QString Files::lockFilePath(const Id &id)
{
    if (!acceptEntryId(id, "lock file"))
        return {};
    return file::lockFileLocation() + u'/' + id.toString() + QStringLiteral(".lock");
}

QString Files::lockFilePath() const
{
    return m_valid ? lockFilePath(m_id) : QString();
}

bool Files::isCloudArchived() const
{
    // m_valid is tested first so that the file system is not asked about an empty path.
    return m_valid && FileSystem::instance().exists(cloudArchivePath());
}

bool Files::hasFailureMarker() const
{
    return m_valid && FileSystem::instance().exists(failurePath());
}

bool Files::isFileWithExtension(QStringView extension) const
{
    return m_valid && FileSystem::instance().isFile(pathWithExtension(extension));
}

// A conflict shows as a file next to the page's lines file, with ".remote" added to the full name:
// "p1.qz.remote".
bool Files::hasConflict(QStringView page) const
{
    const QString lines = pageLinesPath(page);
    return !lines.isEmpty() && FileSystem::instance().exists(lines + QStringLiteral(".remote"));
}

bool Files::hasConflictFiles() const
{
    return !conflictFiles().isEmpty();
}

bool Files::pageHasStaleMarker(QStringView page) const
{
    return !pageStem(page).isEmpty()
        && file::hasStaleResourceMarker(m_root, buildPagePath(m_id, page));
}

// True also if the marker was there before. The method is const because it changes a file and not
// this object.
bool Files::setPageStaleMarker(QStringView page) const
{
    return !pageStem(page).isEmpty()
        && file::setStaleResourceMarker(m_root, buildPagePath(m_id, page));
}

bool Files::clearPageStaleMarker(QStringView page) const
{
    return !pageStem(page).isEmpty()
        && file::clearStaleResourceMarker(m_root, buildPagePath(m_id, page));
}

bool Files::hasResourceDeletedMarker(QStringView page, const QString &name) const
{
    // The test must come before the path is built, since buildResourcePath() joins whatever it is
    // given.
    return isResourceOf(page, name)
        && file::hasDeletedMarker(m_root, buildResourcePath(m_id, page, name));
}

bool Files::setResourceDeletedMarker(QStringView page, const QString &name) const
{
    return isResourceOf(page, name)
        && file::setDeletedMarker(m_root, buildResourcePath(m_id, page, name));
}

bool Files::clearResourceDeletedMarker(QStringView page, const QString &name) const
{
    return isResourceOf(page, name)
        && file::clearDeletedMarker(m_root, buildResourcePath(m_id, page, name));
}

bool Files::hasResourceTombstoneMarker(QStringView page, const QString &name) const
{
    return isResourceOf(page, name)
        && file::hasTombstoneMarker(m_root, buildResourcePath(m_id, page, name));
}

bool Files::clearResourceTombstoneMarker(QStringView page, const QString &name) const
{
    return isResourceOf(page, name)
        && file::clearTombstoneMarker(m_root, buildResourcePath(m_id, page, name));
}

} // namespace entry
