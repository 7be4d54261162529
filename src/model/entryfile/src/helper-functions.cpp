/*
 * Builds the paths of markers, synced copies and lock files, and sets, clears and tests the
 * markers. A marker is an empty file whose existence is the whole message. Most markers lie next
 * to the file they speak of, at root plus relative path plus suffix from absolutePath(). Copy
 * markers are collected in the work area under the root, where the list functions find them by
 * suffix and read the ids back out of the file names. The switch for the lock folder is the only
 * state kept here.
 */
#include "entryfile/helper-functions.h"

#include "entryfile/id-validation.h"

#include "entryfile-log.h"

#include "filesystem/file-system.h"

#include <QStandardPaths>

#include <atomic>

namespace entry {

QString blankTemplateName()
{
    return QStringLiteral("Blank");
}
// The type names carry no dot; Files::externalDocumentPath() puts it in front.
QString fileTypeEpub()
{
    return QStringLiteral("epub");
}
QString fileTypeEpubIndex()
{
    return QStringLiteral("epubindex");
}
QString fileTypeHtml()
{
    return QStringLiteral("html");
}
QString fileTypeNotebook()
{
    return QStringLiteral("notebook");
}
QString fileTypePdf()
{
    return QStringLiteral("pdf");
}
QString fileTypePng()
{
    return QStringLiteral("png");
}
QString fileTypeQzdoc()
{
    return QStringLiteral("qzdoc");
}
QString fileTypeSvg()
{
    return QStringLiteral("svg");
}
QString fileTypeTemplate()
{
    return QStringLiteral("template");
}

} // namespace entry

namespace entry::file {

namespace {

constexpr QStringView kDeletedSuffix = u".deleted";
constexpr QStringView kTombstoneSuffix = u".tombstone";
constexpr QStringView kStaleResourcesSuffix = u".staleresources";
// The two copy suffixes are both searched for and cut off again by workAreaNames(), so a marker
// written with another suffix would not be listed.
constexpr QStringView kDocumentCopySuffix = u".copydoc";
constexpr QStringView kPageCopySuffix = u".copypage";

// Read each time a lock path is built; relaxed is enough, nothing else depends on it.
std::atomic<bool> g_lockFilesInTemp = false;

QString rootWithSlash(QStringView root)
{
    return root.endsWith(u'/') ? root.toString() : root.toString() + u'/';
}

// Lets the path of a page file and that of its directory lead to the same stale marker:
// "abc/p1.qz" and "abc/p1" both give "abc/p1.staleresources". Other paths pass unchanged.
QByteArrayView withoutPageFileExtension(QByteArrayView path)
{
    return path.endsWith(".qz") ? path.chopped(3) : path;
}

// An existing marker counts as success and is not written again.
bool createMarkerFile(const QString &path)
{
    FileSystem &fs = FileSystem::instance();
    return fs.exists(path) || fs.writeFile(path, QByteArray());
}

// The work area's files with the suffix, the suffix cut off; empty without a work area.
std::vector<QString> workAreaNames(QStringView root, QStringView suffix)
{
    auto listed = FileSystem::instance().listRecursive(
        workAreaPath(root), FileSystem::hasExtension(suffix), FileSystem::Files);
    std::vector<QString> names;
    if (!listed)
        return names;
    for (const QString &name : listed.unwrap_as())
        names.push_back(name.chopped(suffix.size()));
    return names;
}

} // namespace

// Root "/docs", path "abc/p1" and suffix ".deleted" give "/docs/abc/p1.deleted". The path is
// joined as it comes; entry::Files checks its ids and names before it calls the marker functions.
QString absolutePath(QStringView root, QByteArrayView path, QStringView suffix)
{
    return rootWithSlash(root) + QString::fromUtf8(path) + suffix.toString();
}

QString workAreaPath(QStringView root)
{
    return rootWithSlash(root) + QStringLiteral(".workarea");
}

namespace {

// The copies keep the entry's file name and differ only in the directory: "/docs/abc.content"
// becomes "/docs/.synced/abc.content".
QString syncedCopyPath(QStringView root, const Id &entry, QStringView suffix)
{
    return rootWithSlash(root) + QStringLiteral(".synced/") + entry.toString() + suffix.toString();
}

} // namespace

QString syncedMetadataPath(QStringView root, const Id &entry)
{
    return syncedCopyPath(root, entry, u".metadata");
}

QString syncedContentPath(QStringView root, const Id &entry)
{
    return syncedCopyPath(root, entry, u".content");
}

QString syncedCopiesMadePath(QStringView root)
{
    return rootWithSlash(root) + QStringLiteral(".synced/.settled");
}

QString documentCopyMarkerAbsolutePath(QStringView root, const Id &document)
{
    return workAreaPath(root) + u'/' + document.toString() + kDocumentCopySuffix.toString();
}

// The name is document, dot, page and suffix, as in "abc.p1.copypage". listPageCopyMarkers()
// splits it at the dot again, so the two have to change together.
QString pageCopyMarkerAbsolutePath(QStringView root, const PageCopyMarker &marker)
{
    return workAreaPath(root) + u'/' + marker.document.toString() + u'.' + marker.page
        + kPageCopySuffix.toString();
}

QString lockFileLocation()
{
    // The shared temporary folder would let other users take or remove our locks; the
    // runtime folder is this user's alone.
    if (g_lockFilesInTemp.load(std::memory_order_relaxed))
        return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return FileSystem::lockFolder();
}

// The path holds no root, so it is one lock for all libraries that use this lock folder.
QString libraryEnumerationLockPath()
{
    return lockFileLocation() + QStringLiteral("/library-enumeration.lock");
}

// Affects only paths built afterwards. Set it before any lock is taken: a lock path from before
// the switch and one from after can name different files, and then they do not exclude each other.
void storeLockFilesInTemp(bool on)
{
    if (on)
        LOG_DEBUG(lcDocumentContentFile, "Lock in temp location");
    g_lockFilesInTemp.store(on, std::memory_order_relaxed);
}

bool setDeletedMarker(QStringView root, QByteArrayView path)
{
    const QString marker = absolutePath(root, path, kDeletedSuffix);
    if (createMarkerFile(marker))
        return true;
    LOG_CRITICAL(lcDocumentContentFile, "Failed to set deleted marker for {}", marker);
    return false;
}

bool clearDeletedMarker(QStringView root, QByteArrayView path)
{
    const QString marker = absolutePath(root, path, kDeletedSuffix);
    if (FileSystem::instance().remove(marker))
        return true;
    LOG_CRITICAL(lcDocumentContentFile, "Failed to clear deleted marker for {}", marker);
    return false;
}

bool hasDeletedMarker(QStringView root, QByteArrayView path)
{
    return FileSystem::instance().exists(absolutePath(root, path, kDeletedSuffix));
}

// Set, clear and test must all cut the ".qz" in the same way, or a marker set through the page
// file would not be found through the page directory.
bool setStaleResourceMarker(QStringView root, QByteArrayView path)
{
    const QString marker
        = absolutePath(root, withoutPageFileExtension(path), kStaleResourcesSuffix);
    if (createMarkerFile(marker))
        return true;
    LOG_CRITICAL(lcDocumentContentFile, "Failed to set stale resource marker for {}", marker);
    return false;
}

bool clearStaleResourceMarker(QStringView root, QByteArrayView path)
{
    const QString marker
        = absolutePath(root, withoutPageFileExtension(path), kStaleResourcesSuffix);
    if (FileSystem::instance().remove(marker))
        return true;
    LOG_CRITICAL(lcDocumentContentFile, "Failed to clear stale resource marker for path {}",
                 marker);
    return false;
}

bool hasStaleResourceMarker(QStringView root, QByteArrayView path)
{
    return FileSystem::instance().exists(
        absolutePath(root, withoutPageFileExtension(path), kStaleResourcesSuffix));
}

bool clearTombstoneMarker(QStringView root, QByteArrayView path)
{
    const QString marker = absolutePath(root, path, kTombstoneSuffix);
    if (FileSystem::instance().remove(marker))
        return true;
    LOG_CRITICAL(lcDocumentContentFile, "Failed to clear tombstone marker for {}", marker);
    return false;
}

bool hasTombstoneMarker(QStringView root, QByteArrayView path)
{
    return FileSystem::instance().exists(absolutePath(root, path, kTombstoneSuffix));
}

// The general form, for a suffix the caller chooses. The suffix is used as given, so it has to
// bring its dot, and clearMarker() and hasMarker() need the same one.
bool setMarker(QStringView root, QByteArrayView path, QStringView suffix)
{
    if (createMarkerFile(absolutePath(root, path, suffix)))
        return true;
    LOG_CRITICAL(lcDocumentContentFile, "Failed to set {} marker for {}", suffix,
                 QString::fromUtf8(path));
    return false;
}

bool clearMarker(QStringView root, QByteArrayView path, QStringView suffix)
{
    if (FileSystem::instance().remove(absolutePath(root, path, suffix)))
        return true;
    LOG_CRITICAL(lcDocumentContentFile, "Failed to clear {} marker for {}", suffix,
                 QString::fromUtf8(path));
    return false;
}

bool hasMarker(QStringView root, QByteArrayView path, QStringView suffix)
{
    return FileSystem::instance().exists(absolutePath(root, path, suffix));
}

// Writes the file each time, without the look for an existing one that createMarkerFile() takes,
// and leaves reporting a failure to the caller.
bool setDocumentCopyMarker(QStringView root, const Id &document)
{
    return FileSystem::instance().writeFile(documentCopyMarkerAbsolutePath(root, document), {});
}

bool clearDocumentCopyMarker(QStringView root, const Id &document)
{
    return FileSystem::instance().remove(documentCopyMarkerAbsolutePath(root, document));
}

// File names are input like any other: one that is no accepted entry id is left out of the list. A
// listing that fails gives an empty list.
std::vector<Id> listDocumentCopyMarkers(QStringView root)
{
    std::vector<Id> documents;
    for (const QString &name : workAreaNames(root, kDocumentCopySuffix)) {
        Id document(name);
        if (acceptEntryId(document, "document copy marker"))
            documents.push_back(std::move(document));
    }
    return documents;
}

bool setPageCopyMarker(QStringView root, const PageCopyMarker &marker)
{
    return FileSystem::instance().writeFile(pageCopyMarkerAbsolutePath(root, marker), {});
}

bool clearPageCopyMarker(QStringView root, const PageCopyMarker &marker)
{
    return FileSystem::instance().remove(pageCopyMarkerAbsolutePath(root, marker));
}

std::vector<PageCopyMarker> listPageCopyMarkers(QStringView root)
{
    std::vector<PageCopyMarker> markers;
    for (const QString &name : workAreaNames(root, kPageCopySuffix)) {
        const QStringList parts = name.split(u'.', Qt::KeepEmptyParts, Qt::CaseSensitive);
        // Empty parts are kept by the split, so "abc..p1" counts as three parts and is skipped. A
        // name without a dot gives one part, and parts[1] below would not exist.
        if (parts.size() != 2)
            continue;
        PageCopyMarker marker {Id(parts[0]), parts[1]};
        if (acceptEntryId(marker.document, "page copy marker")
            && acceptPageId(marker.page, "page copy marker"))
            markers.push_back(std::move(marker));
    }
    return markers;
}

} // namespace entry::file
