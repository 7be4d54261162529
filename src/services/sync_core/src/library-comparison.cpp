/*
 * Compares the entries on disk with the tree of the last sync and lists the paths in which they
 * differ, without changing either. Entries found by their metadata files are checked file by file
 * against the tree's hashes; after that, entries that only the tree knows are added. A failure to
 * load the tree or to list files ends the comparison with an error.
 */
#include "sync_core/library-comparison.h"

#include "sync-helpers.h"
#include "sync-log.h"
#include "sync_core/common.h"
#include "sync_core/local-tree-builder.h"
#include "sync_core/node-hasher.h"
#include "sync_core/root-node.h"
#include "sync_core/state-tree.h"

#include "entryfile/entry-files.h"
#include "entryfile/helper-functions.h"
#include "filesystem/file-system.h"

#include <algorithm>
#include <map>
#include <set>

namespace qzsync {
namespace {

// The engine's own rule for a file it hashed before: the same size and modification time.
// A file without a recorded time is hashed again.
bool matchesPrevious(const Node &file, const QString &absolute)
{
    const NodeHash &previous = file.hash(Location::Previous);
    const FileSystem::FileInfo info = FileSystem::instance().fileInfo(absolute);
    if (!info.exists)
        return false;
    // Size and time alone settle only a match. A file that was touched but not changed has another
    // time, is hashed below and still counts as the same.
    if (previous.size() == info.size && previous.stamp() != 0
        && previous.stamp() == info.lastModified.toMSecsSinceEpoch())
        return true;
    NodeHasher hasher(LocalTreeBuilder::kHashChunkSize);
    if (!hasher.startHash(absolute))
        return false;
    // The chunks are hashed in one go, so the call blocks until the file is read. Without a result
    // the file counts as different.
    while (hasher.isHashing())
        hasher.hashChunk();
    return hasher.hasResult() && hasher.result() == previous;
}

// The synced files of an entry in the cloud: those with a hash in the tree.
std::set<QByteArray> cloudFiles(const EntryNode *entry)
{
    std::set<QByteArray> paths;
    if (!entry)
        return paths;
    for (const auto &child : entry->children()) {
        if (hasUsablePreviousHash(*child))
            paths.insert(child->path());
    }
    return paths;
}

} // namespace

pestd::expected<std::vector<EntryDifference>, std::string>
compareWithLastSync(const QString &basePath, const std::optional<QString> &expectedUserId)
{
    // Paths are built below by plain concatenation, which needs the closing slash.
    PESTD_ASSERT(basePath.endsWith(QLatin1Char('/')), "basePath.endsWith(QLatin1Char('/'))");
    FileSystem &fileSystem = FileSystem::instance();
    const QString treePath = treeFilePath(basePath);
    // Without a tree no sync has put anything up yet: everything here is here only.
    StateTree tree;
    if (fileSystem.exists(treePath)) {
        auto loaded = load(treePath, expectedUserId);
        // A tree that exists but cannot be loaded is an error; going on with an empty one would
        // report each entry as only here.
        if (!loaded)
            return pestd::make_unexpected(loaded.unwrap_error_as());
        tree = std::move(loaded).unwrap_as();
    }
    auto names = fileSystem.listRecursive(basePath, FileSystem::hasExtension(u".metadata"),
                                          FileSystem::Files | FileSystem::Hidden);
    if (!names)
        return pestd::make_unexpected(
            fmt::format("Failed to list {:?}: {}", basePath, names.unwrap_error_as()));
    std::set<entry::Id> onDisk;
    for (const QString &name : names.unwrap_as()) {
        // Cuts off ".metadata", which has 9 characters. A name whose rest is not a UUID belongs to
        // no entry and is skipped.
        const QString id = name.chopped(9);
        if (entry::file::isUuidString(id))
            onDisk.insert(entry::Id(id));
    }

    // Ordered by id, so that local entries and those only in the cloud come out in one order.
    std::map<entry::Id, EntryDifference> found;
    for (const entry::Id &id : onDisk) {
        // Archived, the entry's files live in the cloud only, as they should.
        if (entry::Files(basePath, id).isCloudArchived())
            continue;
        auto files = LocalTreeBuilder::findFilesInEntry(basePath, id);
        if (!files)
            return pestd::make_unexpected(files.unwrap_error_as());
        // Null for an entry that the tree does not know. Its expected set is then empty, as it is
        // for an entry whose files have no usable hash, and both count as OnlyHere.
        const EntryNode *entry = tree.root.findEntry(id);
        std::set<QByteArray> expected = cloudFiles(entry);
        EntryDifference difference {id,
                                    expected.empty() ? EntryDifference::Kind::OnlyHere
                                                     : EntryDifference::Kind::Changed,
                                    {}};
        for (const entry::file::Path &path : files.unwrap_as()) {
            // A resource's tombstone stands for its deletion, which the resource's absence
            // shows already.
            if (path.data().endsWith(".tombstone"))
                continue;
            const Node *file = entry ? entry->findChild(path.toByteArrayView()) : nullptr;
            // Erasing leaves in expected just the files that the disk lacks. With a and b in the
            // cloud and b and c on disk, b is erased and compared, c is listed as unknown, and a
            // remains for the loop below.
            const bool known = expected.erase(path.data()) > 0;
            // The order of the test matters: file may be null for an unknown path, while a known
            // path came from this entry's children and so has a node.
            if (!known || !matchesPrevious(*file, basePath + path.toString()))
                difference.paths.push_back(path);
        }
        for (const QByteArray &missing : expected)
            difference.paths.emplace_back(missing);
        if (!difference.paths.empty())
            found.emplace(id, std::move(difference));
    }
    for (const auto &entry : tree.root.entries()) {
        const entry::Id id = entry->id();
        // Archived entries are in onDisk too, though the loop above passed over them, so they are
        // not reported as missing here. An entry without a usable hash has nothing in the cloud to
        // compare.
        if (onDisk.count(id) > 0 || !hasUsablePreviousHash(*entry))
            continue;
        std::set<QByteArray> expected = cloudFiles(entry.get());
        if (expected.empty())
            continue;
        EntryDifference difference {id, EntryDifference::Kind::OnlyInCloud, {}};
        for (const QByteArray &path : expected)
            difference.paths.emplace_back(path);
        found.emplace(id, std::move(difference));
    }

    std::vector<EntryDifference> differences;
    differences.reserve(found.size());
    for (auto &[id, difference] : found)
        differences.push_back(std::move(difference));
    LOG_DEBUG(lcSynchronizer, "{} of {} entries differ from the last sync", differences.size(),
              onDisk.size());
    return differences;
}

} // namespace qzsync
