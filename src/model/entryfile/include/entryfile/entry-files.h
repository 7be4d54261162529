#pragma once

// Every file and folder of one library entry, all named after the entry's id below the
// library root:
//
//   <root><id>.metadata .content .pagedata .local .dirty .failure .cloudarchive .crdt
//              .epub .epubindex .pdf .tombstone .lines .template      entry-level files
//   <root><id>/<page>.qz, <page>-metadata.json                        page files
//   <root><id>/<page>/<uuid>.<ext> (+ .deleted, .tombstone)           page resources
//   <root><id>/<page>.staleresources                                  stale-resources marker
//   <root><id>.thumbnails/<page>.png, .textconversion/, .highlights/
//   <root><id>_*.downloading|uploading|error|zip                      transfer leftovers
//   <any of these>.remote                                             conflict copies
//
// The id and every page id and resource name handed in become file names, and several
// operations here remove folders recursively, so they are checked: a file set of an id that
// is not an entry id is invalid (every path it gives is empty and every operation fails),
// and a page or resource that does not have its form gets an empty path and no file
// operation. Page numbers are accepted where page ids are: older documents name their page
// files by number.
//
// The set holds no state beyond its root and id and takes no lock; serialising work on one
// entry's files is the entry lock's business.

#include "entryfile/entry-id.h"

#include "filesystem/error.h"

#include "pestd/expected.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <set>
#include <vector>

namespace entry {

class Files
{
public:
    Files() = default;
    // A root without a trailing "/" gets one. An id that is not an entry id (one in braces,
    // one with a path separator, "..") is refused with a warning.
    Files(QStringView root, Id id);

    bool isValid() const { return m_valid; }
    const Id &id() const { return m_id; }
    QString rootPath() const { return m_root; }

    QString pathWithExtension(QStringView extension) const;
    QString metadataPath() const;
    QString contentPath() const;
    QString pageDataPath() const;
    QString localPath() const;
    QString dirtyPath() const;
    QString failurePath() const;
    QString cloudArchivePath() const;
    QString crdtPath() const;
    QString epubPath() const;
    QString epubIndexPath() const;
    QString pdfPath() const;
    QString tombstonePath() const;
    QString legacyLinesPath() const;
    QString externalDocumentPath(QStringView fileType) const;
    QString thumbnailsDirectoryPath() const;
    QString textConversionDirectoryPath() const;
    QString highlightsDirectoryPath() const;
    QString documentFilePrefix() const;
    QString documentPath() const;
    // The entry-level files that conflict copies and the size cover, in this order: the
    // content, page data and metadata, the source files of every kind, the replicated state,
    // the local state and the template.
    QStringList documentFilePaths() const;

    QString pageLinesPath(QStringView page) const;
    QString pageMetadataPath(QStringView page) const;
    QString pageThumbnailPath(QStringView page) const;
    QString coverThumbnailPath() const;
    QString pageConversionPath(QStringView page) const;
    QString pageHighlightsPath(QStringView page) const;

    QString resourceDirectoryPath(QStringView page) const;
    QString resourcePath(QStringView page, const QString &name) const;
    QString deletedResourcePath(QStringView page, const QString &name) const;
    QString tombstoneResourcePath(QStringView page, const QString &name) const;
    QString staleResourcePath(QStringView page) const;

    // "<id>/<page>" and "<id>/<page>/<name>", the relative paths of the marker functions.
    static QByteArray buildPagePath(const Id &id, QStringView page);
    static QByteArray buildResourcePath(const Id &id, QStringView page, QStringView name);

    // In the lock-file folder, not the library: "<id>.lock".
    static QString lockFilePath(const Id &id);
    QString lockFilePath() const;

    bool isCloudArchived() const;
    bool hasFailureMarker() const;
    bool isFileWithExtension(QStringView extension) const;
    bool hasConflict(QStringView page) const;
    bool hasConflictFiles() const;

    bool pageHasStaleMarker(QStringView page) const;
    bool setPageStaleMarker(QStringView page) const;
    bool clearPageStaleMarker(QStringView page) const;
    bool hasResourceDeletedMarker(QStringView page, const QString &name) const;
    bool setResourceDeletedMarker(QStringView page, const QString &name) const;
    bool clearResourceDeletedMarker(QStringView page, const QString &name) const;
    bool hasResourceTombstoneMarker(QStringView page, const QString &name) const;
    bool clearResourceTombstoneMarker(QStringView page, const QString &name) const;

    // Absolute paths: files of the document folder ending with suffix, then the entry-level
    // files of documentFilePaths with suffix appended that exist.
    QStringList erroneousFileFinder(QStringView suffix) const;
    QStringList conflictFiles() const;

    using Listing = pestd::expected<std::set<QString>, pefs::Error>;
    // The page's resource names ("<uuid>.<ext>"), sorted.
    Listing listResources(QStringView page) const;
    // Names in the page's resource folder ending with suffix; empty without the folder.
    pestd::expected<QStringList, pefs::Error> resourceMarkers(QStringView page,
                                                              QStringView suffix) const;
    // Resource names that carry a deleted marker, the suffix cut off.
    Listing resourcesWithDeletedMarker(QStringView page) const;
    // Marker names with their suffix.
    pestd::expected<QStringList, pefs::Error> resourceTombstoneMarkers(QStringView page) const;
    pestd::expected<QSet<QString>, pefs::Error> pagesWithStaleResources() const;
    bool hasPagesWithStaleResources() const;
    // The entry-level files and folders ("<root><id>" followed by the suffix) that each
    // device keeps for itself: sync leaves them out.
    static bool isDeviceLocalSuffix(QStringView suffix);
    // The files directly in the document folder and its companion folders that sync takes.
    static bool isSyncedFolderFile(QStringView name);
    // The size of the files sync takes, other than page resources: the entry-level files and
    // the files directly in the document, text conversion and highlight folders. What a device
    // keeps for itself (thumbnails, local state) is left out, so that every device holding
    // the same synced files finds the same size.
    qint64 sizeInBytes() const;

    // A failed step leaves the stale-resources marker, which sends the clean-up back later.
    bool deletePageFiles(QStringView page) const;
    // Leaves a tombstone marker behind: the deletion is still to reach the server.
    bool deleteResource(QStringView page, const QString &name) const;
    // A duplicated page copied its source's resource markers; this drops them.
    bool cleanupResourcesForDuplicatedPage(QStringView page) const;
    bool deleteMetadataFile() const;
    bool deleteContentFile() const;
    bool deleteCrdtFile() const;
    bool deleteCloudArchiveFile() const;
    void deleteIntermediateFiles() const;

private:
    // root + id + tail; empty for an invalid set.
    QString entryPath(std::initializer_list<QStringView> tail) const;
    // The page as a file-name stem, or empty (with a warning) when it is neither a page id
    // nor a page number.
    QString pageStem(QStringView page) const;
    bool isResourceOf(QStringView page, const QString &name) const;

    QString m_root;
    Id m_id;
    bool m_valid = false;
};

} // namespace entry
