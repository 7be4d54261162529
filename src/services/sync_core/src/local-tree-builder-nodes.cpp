// The local tree's nodes: where each document's node is or goes, the settled documents held
// beside the tree, and what a document takes from before when it is unchanged.

#include "sync_core/local-tree-builder.h"

#include "hash-helper.h"
#include "local-tree-names.h"
#include "sync-helpers.h"
#include "sync-log.h"
#include "sync_core/entry-node.h"
#include "sync_core/root-node.h"
#include "walk-ahead.h"

#include <algorithm>

namespace qzsync {

std::size_t LocalTreeBuilder::placeOf(QByteArrayView key) const
{
    // The library's listing and the tree are in the same order for the ids documents have:
    // the node is at or a little after the one found last, past the documents of the tree
    // that the library lacks (in a download, those still to come, between nearly any two
    // documents of the library). It is looked for in steps that double from there, which
    // passes over a run of them for a few comparisons where a search over the whole tree
    // would cost a miss in memory for each of its steps, for every document of the library
    // in every batch. A key before the last one found is looked for from the start.
    const RootNode::Entries &entries = m_config.root.entriesBesideSettled();
    const auto before = [key](const std::unique_ptr<EntryNode> &node) {
        return QByteArrayView(node->path()).compare(key) < 0;
    };
    // Every node before `low` is before the key; its place is below `high`.
    std::size_t low = std::min(m_entryHint, entries.size());
    std::size_t high = entries.size();
    if (low > 0 && !before(entries[low - 1])) {
        high = low;
        low = 0;
    } else {
        for (std::size_t step = 1; low < high; step *= 2) {
            const std::size_t probe = std::min(low + step - 1, high - 1);
            if (!before(entries[probe])) {
                high = probe + 1;
                break;
            }
            low = probe + 1;
        }
    }
    return std::size_t(std::partition_point(entries.begin() + std::ptrdiff_t(low),
                                            entries.begin() + std::ptrdiff_t(high), before)
                       - entries.begin());
}

EntryNode *LocalTreeBuilder::entryNodeFor(QByteArrayView key)
{
    RootNode::Entries &entries = m_config.root.entriesBesideSettled();
    const auto isAt = [&entries, key](std::size_t place) {
        return place < entries.size() && QByteArrayView(entries[place]->path()) == key;
    };
    // Mostly the node right after the one found last: the tree's paths are sorted and each is
    // there once, so a node of the key's path there is the key's place, without the search
    // that would compare the same two paths again.
    if (isAt(m_entryHint))
        return entries[m_entryHint++].get();
    std::size_t place = placeOf(key);
    if (!isAt(place) && leavesOut(key)) {
        // The next key is after this one: its place is here or further on.
        m_entryHint = place;
        m_config.root.leftOut().emplace_back(key.toByteArray());
        return nullptr;
    }
    // A node made here moves every node after it. Once the batch has no lock left, the
    // documents still to come are left out instead; where locks are refused one by one (a
    // sync asked for some documents), the nodes of the ones still to come are made in one pass
    // once a few were made one at a time. The nodes are the same, only made earlier.
    constexpr std::size_t kMadeOneAtATime = 128;
    if (!isAt(place) && !m_entryNodesMade && ++m_entryNodesInserted > kMadeOneAtATime) {
        m_entryNodesMade = true;
        makeEntryNodes(m_currentEntryIndex);
        m_entryHint = 0;
        place = placeOf(key);
    }
    m_entryHint = place + 1;
    if (isAt(place))
        return entries[place].get();
    return entries
        .insert(entries.begin() + std::ptrdiff_t(place), m_config.root.waitingOrNewEntry(key))
        ->get();
}

bool LocalTreeBuilder::leavesOut(QByteArrayView key) const
{
    // The whole way gives such a document a node, which the locker refuses before it looks at
    // anything and the walk rolls back with nothing in any slot: no later step of the batch
    // does anything with it but count it as still to move, and the saved tree does not hold
    // it. A waiting one has the cloud's side in its node, and takes the whole way.
    if (!leavesOutUnlockable() || !callback_refusesEveryLock || !callback_refusesEveryLock())
        return false;
    const WaitingEntries &waiting = m_config.root.waiting();
    return waiting.empty() || waiting.find(key) == nullptr;
}

void LocalTreeBuilder::makeEntryNodes(std::size_t from)
{
    RootNode::Entries &entries = m_config.root.entriesBesideSettled();
    const SettledEntries &settled = m_config.root.settled();
    std::vector<QByteArrayView> missing;
    const std::size_t settledHint = m_settledHint;
    for (auto it = m_entries->begin() + std::ptrdiff_t(from); it != m_entries->end(); ++it) {
        const QByteArray &id = *it;
        const std::size_t place = placeOf(id);
        const bool found = place < entries.size() && QByteArrayView(entries[place]->path()) == id;
        m_entryHint = place + (found ? 1 : 0);
        // A settled one held beside the tree has its node there.
        if (!found && (settled.empty() || heldPlaceOf(id) == settled.size()))
            missing.push_back(id);
    }
    m_settledHint = settledHint;
    m_entryHint = 0;
    if (missing.empty())
        return;
    const auto less = [](QByteArrayView a, QByteArrayView b) { return a.compare(b) < 0; };
    std::sort(missing.begin(), missing.end(), less);
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    RootNode::Entries merged;
    merged.reserve(entries.size() + missing.size());
    auto next = missing.cbegin();
    for (std::unique_ptr<EntryNode> &entry : entries) {
        for (; next != missing.cend() && less(*next, QByteArrayView(entry->path())); ++next)
            merged.push_back(m_config.root.waitingOrNewEntry(*next));
        merged.push_back(std::move(entry));
    }
    for (; next != missing.cend(); ++next)
        merged.push_back(m_config.root.waitingOrNewEntry(*next));
    entries = std::move(merged);
}

SettledEntries::Item *LocalTreeBuilder::heldSettled(QByteArrayView name)
{
    SettledEntries &settled = m_config.root.settled();
    if (settled.empty())
        return nullptr;
    if (settled.phase() != SettledEntries::Phase::ServerBuilt) {
        // Held past a server build that did not take them: the whole way, from the tree.
        m_config.root.restoreSettled();
        return nullptr;
    }
    const std::size_t place = heldPlaceOf(name);
    if (place == settled.size())
        return nullptr;
    // The walk meets the held documents in their order, each read for its path and its
    // Previous hash: the ones a few names ahead are asked for now.
    const std::vector<SettledEntries::Item> &items = settled.items();
    constexpr std::size_t kStage = 4;
    if (place + 2 * kStage < items.size())
        walkahead::fetchEntry(*items[place + 2 * kStage].entry);
    if (place + kStage < items.size())
        __builtin_prefetch(items[place + kStage].entry->path().constData());
    return &settled.items()[place];
}

std::size_t LocalTreeBuilder::heldPlaceOf(QByteArrayView name)
{
    const std::vector<SettledEntries::Item> &items = m_config.root.settled().items();
    const auto pathAt
        = [&items](std::size_t at) { return QByteArrayView(items[at].entry->path()); };
    // In the order of the listing, which is the tree's for the ids documents have: the name's
    // place is mostly right where the last one's was, which two comparisons tell.
    std::size_t place = std::min(m_settledHint, items.size());
    const bool after = place == 0 || pathAt(place - 1).compare(name) < 0;
    const bool before = place == items.size() || name.compare(pathAt(place)) <= 0;
    if (!after || !before)
        place = std::size_t(
            std::partition_point(items.begin(), items.end(),
                                 [name](const SettledEntries::Item &item) {
                                     return QByteArrayView(item.entry->path()).compare(name) < 0;
                                 })
            - items.begin());
    if (place < items.size() && pathAt(place) == name) {
        m_settledHint = place + 1;
        return place;
    }
    m_settledHint = place;
    return items.size();
}

bool LocalTreeBuilder::takesHeldSettled(const EntryNode &entry) const
{
    // As beginEntry takes it in the tree, where the server build gave it its Previous hashes
    // as the cloud's (no marks, a usable Previous hash, the same upstream); its Local hash is
    // then the one noted, which must be its Previous one for it to stay as it is.
    if (!callback_unchangedInThisSync)
        return false;
    const NodeHash *local = callback_unchangedInThisSync(entry);
    return local && NodeHash::identical(*local, entry.hash(Location::Previous));
}

void LocalTreeBuilder::putBackHeldSettled()
{
    m_config.root.restoreSettled();
    for (EntryNode *entry : std::exchange(m_settledTaken, {}))
        takePrevious(*entry, entry->hash(Location::Previous));
    m_entryHint = 0;
}

bool LocalTreeBuilder::takeUnchanged(EntryNode &entry, const Listing &folder)
{
    const entry::Id id = entry.id();
    pestd::expected<entry::file::Paths, std::string> files = entry::file::Paths();
    {
        const localtree::SectionTimer timer(fsIterationTime);
        files = findFilesListed(id, folder);
    }
    // The same files as at the last sync, one for each node: a file that came or went, a
    // tombstone or a file the cloud has and the library lacks takes the locked way.
    if (!files || files.unwrap_as().size() != entry.children().size())
        return false;
    FileSystem &fileSystem = FileSystem::instance();
    const QString folderPrefix = id.toString() + u'/';
    // A conflict's copy lies beside its file: in one of the folders read, or deeper.
    const auto hasConflictCopy = [&](const QString &relative) {
        const QString copy = relative + QStringLiteral(".remote");
        if (!relative.contains(u'/'))
            return m_topLevel.contains(copy);
        if (relative.startsWith(folderPrefix) && relative.indexOf(u'/', folderPrefix.size()) < 0)
            return folder.contains(copy.mid(folderPrefix.size()));
        return fileSystem.exists(m_config.basePath + copy);
    };
    for (const entry::file::Path &path : files.unwrap_as()) {
        const Node *child = entry.findChild(path.toByteArrayView());
        if (!child || child->markers() != 0 || !hasUsablePreviousHash(*child))
            return false;
        const QString relative = path.toString();
        const FileSystem::Stamp info = m_libraryFolder && m_libraryFolder->isOpen()
            ? m_libraryFolder->stamp(path.data().constData())
            : fileSystem.stamp(m_config.basePath + relative);
        if (!info.exists || hasConflictCopy(relative)
            || !canReuseHash(*child, info.modified, info.size))
            return false;
    }
    return takePrevious(entry);
}

void LocalTreeBuilder::takePrevious(EntryNode &entry, const NodeHash &local)
{
    // The files' hashes are the ones the entry's hash was computed from: computing it again,
    // for every document of the library in every batch, would give it again.
    for (const auto &child : entry.children())
        child->hash(Location::Local) = child->hash(Location::Previous);
    entry.hash(Location::Local) = local;
}

bool LocalTreeBuilder::takePrevious(EntryNode &entry)
{
    const NodeHash &previous = entry.hash(Location::Previous);
    for (const auto &child : entry.children())
        child->hash(Location::Local) = child->hash(Location::Previous);
    {
        const localtree::SectionTimer timer(dirHashingTime);
        entry.hash(Location::Local)
            = computeParentHash(entry, Location::Local, m_config.syncMode, m_config.schemaVersion);
    }
    if (entry.hash(Location::Local) == previous)
        return true;
    // The locked way starts from nothing, as for any other document.
    for (const auto &child : entry.children())
        child->hash(Location::Local) = NodeHash();
    entry.hash(Location::Local) = NodeHash();
    return false;
}

} // namespace qzsync
