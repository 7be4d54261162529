/*
 * Gives the sync steps their shared building blocks: names and headers for requests, parsing of
 * the cloud's hash lists, planning and carrying out folder renames, checks on ids and paths, and a
 * bounded parallel loop. The pieces keep no state between calls beyond two constants built on
 * first use. Failures come back as values, an expected with a reason or a false, so the caller
 * decides whether to go on. Where files could be lost, a comparison that cannot be completed
 * counts as a difference and the source stays.
 */
#include "sync-helpers.h"

#include "sync-log.h"
#include "sync_core/entry-node.h"
#include "sync_core/hash.h"

#include "entryfile/entry-files.h"
#include "filesystem/file-system.h"
#include "http/reply.h"
#include "http/request.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <future>
#include <vector>

namespace qzsync {
namespace {

// The text form of a default-constructed Hash, built once; parseMissingHashes() leaves this hash
// out of its result.
const QByteArray &emptyContentHex()
{
    static const QByteArray hex = QByteArray::fromStdString(Hash().toString());
    return hex;
}

// Part of the input of each derived UUID: with another value here, the same old id would get a
// different new id.
const QUuid &nonUuidNamespace()
{
    static const QUuid space(QStringLiteral("6ba7b814-9dad-11d1-80b4-00c04fd430c8"));
    return space;
}

bool hasDrivePrefix(QByteArrayView text)
{
    // "C:notes" matches, "notes:C" does not. The size is tested before the indexing, and the cast
    // is needed because isalpha is undefined for negative char values.
    return text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
}

bool sameFileContents(const QString &a, const QString &b)
{
    QFile first(a);
    QFile second(b);
    // A file that cannot be opened counts as different, which makes unsafeDirMove() keep its
    // source. Comparing sizes first spares reading files that cannot match.
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)
        || first.size() != second.size())
        return false;
    // Reading 1 MiB at a time keeps memory use bounded however large the files are.
    constexpr qint64 chunk = 1 << 20;
    while (!first.atEnd()) {
        const QByteArray left = first.read(chunk);
        // An empty read before the end means that reading failed; it must not pass for equality or
        // keep the loop going.
        if (left.isEmpty() || left != second.read(chunk))
            return false;
    }
    return true;
}

// Both folders hold the same relative files with the same bytes.
bool sameTree(FileSystem &fileSystem, const QString &from, const QString &to)
{
    const int flags = FileSystem::Files | FileSystem::Hidden | FileSystem::Recursive;
    auto left = fileSystem.listRecursive(from, {}, flags);
    auto right = fileSystem.listRecursive(to, {}, flags);
    // A folder that cannot be listed is not known to be equal, so the answer is no.
    if (!left || !right)
        return false;
    auto &leftNames = left.unwrap_as();
    auto &rightNames = right.unwrap_as();
    // The names are compared position by position, so the order in which the folders were listed
    // must not matter.
    std::sort(leftNames.begin(), leftNames.end());
    std::sort(rightNames.begin(), rightNames.end());
    if (leftNames != rightNames)
        return false;
    return std::all_of(leftNames.begin(), leftNames.end(), [&](const QString &name) {
        return sameFileContents(from + u'/' + name, to + u'/' + name);
    });
}

} // namespace

void setRootHashFileNameHeader(http::Request &request)
{
    request.setHeader(http::Header::qzFileName, "roothash");
}

void setSchemaFileNameHeader(http::Request &request, const entry::Id &id)
{
    request.setHeader(http::Header::qzFileName, schemaFileName(id));
}

// The root gives "root.docSchema", an id "abc" gives "abc.docSchema".
std::string schemaFileName(const entry::Id &id)
{
    return (id.isRoot() ? std::string("root") : id.toStdString()) + ".docSchema";
}

QString downloadCachePath(const QString &basePath)
{
    PESTD_ASSERT(basePath.endsWith(u'/'), "basePath.endsWith('/')");
    return basePath + QStringLiteral(".cache/");
}

int replyStatus(const http::Reply &reply)
{
    // 0 stands for a reply without a status code.
    return reply.statusCode().value_or(0);
}

pestd::expected<ByteArraySet, QJsonParseError> parseMissingHashes(const QByteArray &body,
                                                                  QStringView key)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (document.isNull() || error.error != QJsonParseError::NoError) {
        LOG_DEBUG(lcSynchronizer, " - json from server: '{}'", body);
        return pestd::make_unexpected(error);
    }
    // A missing key, or a document that is not an object, yields an empty list and so an empty
    // set, not an error; only text that fails to parse is an error.
    const QStringList hashes = document.object().value(key).toVariant().toStringList();
    ByteArraySet set;
    for (const QString &hash : hashes) {
        QByteArray bytes = hash.toUtf8();
        if (bytes != emptyContentHex())
            set.insert(std::move(bytes));
    }
    return set;
}

pestd::expected<NonUuidEntryRename, std::string> uuidForNonUuidEntry(const EntryNode &entry)
{
    const QByteArray oldId = entry.id().toByteArray();
    NonUuidEntryRename plan;
    // A version 5 UUID depends only on the namespace and the old id, so a rename that is run again
    // arrives at the same new id.
    plan.newId
        = QUuid::createUuidV5(nonUuidNamespace(), oldId).toString(QUuid::WithoutBraces).toUtf8();
    plan.metadataFile = (entry.id() + u".metadata").data();
    for (const auto &child : entry.children()) {
        const QByteArray &path = child->path();
        if (!path.startsWith(oldId))
            continue;
        // With the old id "notes", "notes.thumbnails/1.jpg" adds the folder "notes.thumbnails" and
        // "notes.pdf" adds a file. Many pages in one folder add it once, as the set drops
        // duplicates.
        const qsizetype slash = path.indexOf('/');
        if (slash >= 0)
            plan.dirs.insert(path.left(slash));
        else
            plan.files.insert(path);
    }
    // One call both takes the metadata file out of the plain files and tells whether it was there;
    // without it there is no plan.
    if (plan.files.erase(plan.metadataFile) == 0)
        return pestd::make_unexpected(fmt::format("Non-uuid node={:?} is missing metadata {:?}",
                                                  entry.path().toStdString(),
                                                  plan.metadataFile.toStdString()));
    return plan;
}

pestd::expected<void, std::string> unsafeDirMove(FileSystem &fileSystem, const QString &from,
                                                 const QString &to)
{
    // This must come before the existence check: a folder compared with itself is equal, and the
    // branch below would then remove the only copy.
    if (from == to)
        return pestd::make_unexpected(
            fmt::format("source and destination are identical ({})", from));
    if (fileSystem.exists(to)) {
        // The destination may be an earlier, interrupted rename of the same folder; only
        // then is the source a copy that can go.
        if (!sameTree(fileSystem, from, to)) {
            LOG_WARNING(lcSynchronizer, "Keeping {:?}: {:?} exists with other content", from, to);
            return pestd::make_unexpected(
                fmt::format("destination {:?} exists and differs from {:?}", to, from));
        }
        LOG_INFO(lcSynchronizer, "Removing {:?} as part of document renaming ({:?} exists)", from,
                 to);
        if (!fileSystem.remove(from))
            return pestd::make_unexpected(fmt::format("failed to remove {:?}", from));
        return {};
    }
    if (!fileSystem.rename(from, to)) {
        LOG_WARNING(lcSynchronizer,
                    "Oh no! Failed renaming dir (from {:?} to {:?}). Skip renaming the rest.", from,
                    to);
        return pestd::make_unexpected(fmt::format("failed to rename {:?} to {:?}", from, to));
    }
    return {};
}

bool createDirtyMarker(const QString &root, const entry::Id &id)
{
    const entry::Files files(root, id);
    return FileSystem::instance().writeFile(files.dirtyPath(), QByteArray());
}

bool hasUsablePreviousHash(const Node &node)
{
    return !node.hash(Location::Previous).isEmpty() && !node.isMarked(Marker::IgnorePreviousHash);
}

bool isSafeEntryId(QByteArrayView id)
{
    return !id.isEmpty() && id != "." && id != ".." && !id.contains('/') && !id.contains('\\')
        && !id.contains('\0') && !hasDrivePrefix(id);
}

bool isSafeEntryFilePath(QByteArrayView path, const entry::Id &id)
{
    // These tests come before the splitting because a backslash, NUL or drive prefix would not
    // show up as a component of its own.
    if (path.isEmpty() || path.startsWith('/') || path.contains('\\') || path.contains('\0')
        || hasDrivePrefix(path) || !isSafeEntryId(id.toByteArrayView()))
        return false;
    for (const QByteArrayView component :
         QByteArray::fromRawData(path.data(), path.size()).split('/')) {
        // "a//b" and "a/" both split into an empty component and are refused here.
        if (component.isEmpty() || component == "." || component == "..")
            return false;
    }
    const QByteArrayView stem = id.toByteArrayView();
    // For the id "abc", "abc", "abc.pdf" and "abc/1.rm" pass and "abcd.pdf" does not. Indexing at
    // the stem's size stays in range: a path that starts with the stem but is not equal to it is
    // longer.
    return path == stem
        || (path.startsWith(stem) && (path[stem.size()] == '.' || path[stem.size()] == '/'));
}

void forEachSideBySide(std::size_t count, const std::function<void(std::size_t)> &work)
{
    constexpr std::size_t kMostAtOnce = 8;
    // Each thread takes the next index from this counter, so an index is handed out once and a
    // slow item does not hold up the others. The work must bear being called from several threads
    // at once.
    std::atomic<std::size_t> next {0};
    const auto doSome = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::future<void>> others;
    // Starts at 1 because the calling thread takes a share too: 3 items start two threads, 100
    // items start seven, and 0 or 1 start none.
    for (std::size_t i = 1; i < std::min(count, kMostAtOnce); ++i)
        others.push_back(std::async(std::launch::async, doSome));
    doSome();
    for (std::future<void> &other : others)
        other.get();
}

} // namespace qzsync
