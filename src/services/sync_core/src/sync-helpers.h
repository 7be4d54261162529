#pragma once

// Small pieces that the network jobs, the transfers actions and the tree building share: the
// file-name headers, the download cache, a reply's status, the lists of missing hashes, the
// renaming plan of a document whose id is not a UUID, and the check that every id and path
// named by the cloud passes before it is joined to the library folder.

#include "pestd/expected.h"

#include "entryfile/entry-id.h"
#include "entryfile/path.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonParseError>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>

class FileSystem;

namespace http {
class Reply;
class Request;
} // namespace http

namespace qzsync {

class EntryNode;
class Node;

struct ByteArrayHash
{
    size_t operator()(const QByteArray &bytes) const noexcept { return qHash(bytes); }
};
using ByteArraySet = std::unordered_set<QByteArray, ByteArrayHash>;

struct NonUuidEntryRename
{
    // The first component of every child path with a "/": the page and thumbnail folders.
    ByteArraySet dirs;
    // Every child path without "/" but the metadata file.
    ByteArraySet files;
    QByteArray metadataFile;
    // The name-based (version 5) UUID of the old id, without braces.
    QByteArray newId;
};

void setRootHashFileNameHeader(http::Request &request);
void setSchemaFileNameHeader(http::Request &request, const entry::Id &id);
std::string schemaFileName(const entry::Id &id);
// basePath ends with "/".
QString downloadCachePath(const QString &basePath);
int replyStatus(const http::Reply &reply);
pestd::expected<ByteArraySet, QJsonParseError> parseMissingHashes(const QByteArray &body,
                                                                  QStringView key);
pestd::expected<NonUuidEntryRename, std::string> uuidForNonUuidEntry(const EntryNode &entry);
// Renames a folder; when the destination exists already the source goes only if the two
// hold the same files, so that nothing of either is lost.
pestd::expected<void, std::string> unsafeDirMove(FileSystem &fileSystem, const QString &from,
                                                 const QString &to);
bool createDirtyMarker(const QString &root, const entry::Id &id);
// Runs work(i) for every i below count, several side by side, and returns when all ran. Flushes
// that wait together go to the disk in one journal commit instead of one after another, and the
// file system makes files for several at once; a group can hold hundreds of files, so the
// threads are bounded.
void forEachSideBySide(std::size_t count, const std::function<void(std::size_t)> &work);
// The Previous hash takes part in decisions: it is there and not to be ignored.
bool hasUsablePreviousHash(const Node &node);

// An entry id from the cloud that can stand as one file-name component of the library
// folder: not empty, not "." or "..", no separator, drive prefix or NUL.
bool isSafeEntryId(QByteArrayView id);
// A file path from the cloud that stays inside its document: relative, no "." or ".."
// component, no empty component, no backslash, drive prefix or NUL, and belonging to the
// document (the id itself, or the id followed by "." or "/").
bool isSafeEntryFilePath(QByteArrayView path, const entry::Id &id);

} // namespace qzsync
