#pragma once

// Shared names, marker files, the work area and where lock files live.
//
// A marker is an empty file whose presence records a fact about another file, so that the
// fact survives a crash: "<file>.deleted" (a resource the page no longer uses),
// "<file>.tombstone" (a deletion still to reach the server), "<page>.staleresources" (the
// page's resource folder may hold unused resources), and, in the work area
// "<root>/.workarea", "<document>.copydoc" and "<document>.<page>.copypage" (a copy being
// moved into the library). Roots are taken with or without a trailing "/"; relative paths
// are UTF-8 bytes. Nothing here holds state except the lock-location switch.

#include "entryfile/entry-id.h"
#include "entryfile/path.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <vector>

namespace entry {

// The template of pages that were given none.
QString blankTemplateName();
QString fileTypeEpub();
// Takes the place of an EPUB source file's suffix to name its fragment index.
QString fileTypeEpubIndex();
QString fileTypeHtml();
QString fileTypeNotebook();
QString fileTypePdf();
QString fileTypePng();
QString fileTypeQzdoc();
QString fileTypeSvg();
QString fileTypeTemplate();

} // namespace entry

namespace entry::file {

struct PageCopyMarker
{
    Id document;
    QString page;

    bool operator==(const PageCopyMarker &) const = default;
};

// root, "/" unless the root ends with one, path, suffix.
QString absolutePath(QStringView root, QByteArrayView path, QStringView suffix);
QString workAreaPath(QStringView root);
// The entry's metadata as this device last exchanged it with the cloud: the common ancestor
// that a later conflict between two devices' copies is merged against.
QString syncedMetadataPath(QStringView root, const Id &entry);
// The same for the entry's content file, whose tags a later conflict merges against it.
QString syncedContentPath(QStringView root, const Id &entry);
// Present once the copies of every document settled with the cloud were made: a library
// synced before the copies were kept, or whose copies were lost, lacks it.
QString syncedCopiesMadePath(QStringView root);
QString documentCopyMarkerAbsolutePath(QStringView root, const Id &document);
QString pageCopyMarkerAbsolutePath(QStringView root, const PageCopyMarker &marker);

// The folder of the cross-process lock files, without a trailing "/".
QString lockFileLocation();
QString libraryEnumerationLockPath();
// Moves lock files to the per-user runtime folder for paths built from now on.
void storeLockFilesInTemp(bool on);

// Setting a marker that exists writes nothing; clearing one that does not exist succeeds.
// Failures are logged.
bool setDeletedMarker(QStringView root, QByteArrayView path);
bool clearDeletedMarker(QStringView root, QByteArrayView path);
bool hasDeletedMarker(QStringView root, QByteArrayView path);
// A page file's path "<id>/<page>.qz" and the page's path "<id>/<page>" share one marker.
bool setStaleResourceMarker(QStringView root, QByteArrayView path);
bool clearStaleResourceMarker(QStringView root, QByteArrayView path);
bool hasStaleResourceMarker(QStringView root, QByteArrayView path);
bool clearTombstoneMarker(QStringView root, QByteArrayView path);
bool hasTombstoneMarker(QStringView root, QByteArrayView path);
bool setMarker(QStringView root, QByteArrayView path, QStringView suffix);
bool clearMarker(QStringView root, QByteArrayView path, QStringView suffix);
bool hasMarker(QStringView root, QByteArrayView path, QStringView suffix);

// Their callers log.
bool setDocumentCopyMarker(QStringView root, const Id &document);
bool clearDocumentCopyMarker(QStringView root, const Id &document);
// In listing order; markers whose names hold no valid ids are left out with a warning.
std::vector<Id> listDocumentCopyMarkers(QStringView root);
bool setPageCopyMarker(QStringView root, const PageCopyMarker &marker);
bool clearPageCopyMarker(QStringView root, const PageCopyMarker &marker);
std::vector<PageCopyMarker> listPageCopyMarkers(QStringView root);

} // namespace entry::file
