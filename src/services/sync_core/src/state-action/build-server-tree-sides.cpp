// The Server sides that schemas read earlier in the same sync gave: the root's applied to the
// tree in one pass over both sorted lists, with the documents still to come and the settled
// ones held beside it, and a document's applied to its nodes.

#include "state-action/build-server-tree-action.h"

#include "node-tree-dump.h"
#include "resolve-tree-helper.h"
#include "state-action/build-server-tree-sides.h"
#include "walk-ahead.h"

#include <algorithm>
#include <iterator>

namespace qzsync {

namespace serverside {

void applyServerSide(EntryNode &entry, const RunContent::ServerSide &side,
                     EntryNode::Children *spares)
{
    EntryNode::Children &children = entry.children();
    if (children.empty()) {
        // In the order of the nodes already, and each once: appended, not looked up, and
        // named by the bytes the side holds instead of a copy of them.
        Q_ASSERT(std::adjacent_find(side.children.begin(), side.children.end(),
                                    [](const auto &a, const auto &b) {
                                        return QByteArrayView(a.path).compare(b.path) >= 0;
                                    })
                 == side.children.end());
        children.reserve(side.children.size());
        auto spare = spares ? spares->begin() : EntryNode::Children::iterator();
        for (const RunContent::ServerSide::Child &kept : side.children) {
            const QByteArrayView path(kept.path);
            while (spares && spare != spares->end()
                   && QByteArrayView((*spare)->path()).compare(path) < 0)
                ++spare;
            if (spares && spare != spares->end() && QByteArrayView((*spare)->path()) == path) {
                children.push_back(std::move(*spare++));
                children.back()->resetToNew();
            } else {
                children.push_back(std::make_unique<Node>(kept.path));
            }
            Node &child = *children.back();
            child.hash(Location::Server) = kept.hash;
            child.setHints(kept.hints);
        }
    } else {
        for (const RunContent::ServerSide::Child &kept : side.children) {
            Node &child = entry.getOrCreateChild(kept.path);
            child.hash(Location::Server) = kept.hash;
            child.setHints(kept.hints);
        }
    }
    entry.hash(Location::Server) = side.hash;
    entry.setHints(side.hints);
    entry.clearSchemaChildCount();
}

} // namespace serverside

namespace {

// The place of the path among the side's children, which are in path order; their count for
// none.
std::size_t findSideChild(const RunContent::ServerSide &side, QByteArrayView path)
{
    const auto child
        = std::partition_point(side.children.begin(), side.children.end(), [path](const auto &c) {
              return QByteArrayView(c.path).compare(path) < 0;
          });
    if (child == side.children.end() || QByteArrayView(child->path) != path)
        return side.children.size();
    return std::size_t(child - side.children.begin());
}

// A slot as a new node has it: Local in the current scheme, the others in none.
bool untouchedSlot(const NodeHash &hash, std::optional<SchemaVersion> version)
{
    return hash.bytes().isNull() && hash.size() == 0 && hash.stamp() == 0
        && hash.version() == version;
}

bool untouchedBeyondServer(const Node &node)
{
    return untouchedSlot(node.hash(Location::Final), std::nullopt)
        && untouchedSlot(node.hash(Location::Previous), std::nullopt)
        && untouchedSlot(node.hash(Location::Local), SchemaVersion::hashOfHashesV3)
        && !node.isStored() && !node.isDirty();
}

// The settled documents stay held while the side is the one they settled under: the side
// gives each the hash it had, which it takes as before.
void keepSettledUnder(RootNode &root, const NodeHash &side, bool holdSettled)
{
    SettledEntries &settled = root.settled();
    if (!holdSettled || settled.phase() != SettledEntries::Phase::Taken
        || !(settled.side() == side))
        root.restoreSettled();
    settled.setMayGrow(holdSettled);
}

// One the side does not list cannot have settled under it; should one be held all the same,
// it goes back into the tree as the whole way holds it there: with no Server hash.
void putBackUnlisted(RootNode &root, const RunContent::ServerSide &side)
{
    SettledEntries &settled = root.settled();
    std::vector<SettledEntries::Item> items = settled.takeAll();
    for (SettledEntries::Item &item : items) {
        const std::size_t listed = findSideChild(side, item.entry->path());
        if (listed == side.children.size())
            root.insertEntry(std::move(item.entry));
        else
            settled.items().push_back(std::move(item));
    }
}

// What the root's side lists for a document it gives the document's node.
void giveListedSide(EntryNode &entry, const RunContent::ServerSide::Child &kept)
{
    entry.hash(Location::Server) = kept.hash;
    entry.setHints(kept.hints);
    if (kept.schemaChildCount)
        entry.setSchemaChildCount(*kept.schemaChildCount);
}

} // namespace

// A document still to come as the batch that left it had built it: its Server side from the
// side of the hash the cloud lists for it now, nothing else set but what the check's deferral
// sets (its rollback, undone by the save). Its own side would give it what it holds already:
// it is taken as it is instead of being reset and filled again, in every batch of a download
// for every document still to come.
bool BuildServerTreeAction::builtAsBefore(const EntryNode &entry, const NodeHash &listed)
{
    if (entry.markers() != (Marker::Rollback | Marker::Rehash) || !untouchedBeyondServer(entry)
        || entry.schemaChildCount() || entry.serverGeneration() != 0
        || entry.syncedGeneration() != 0 || entry.hash(Location::Server) != listed)
        return false;
    return std::all_of(entry.children().begin(), entry.children().end(), [](const auto &child) {
        return child->markers() == 0 && untouchedBeyondServer(*child)
            && !child->hash(Location::Server).isEmpty();
    });
}

// One pass over both sorted lists: inserting each of the library's documents at its place
// would move the ones after it, for every document of the root in every batch. A document the
// root lists that the tree lacks takes the spare node of the same path, if there is one (the
// documents still to come, left out of the tree that the previous batch saved): as it is when
// it was built from the side it would be given again (noted in builtAgain, in the order of the
// entries), otherwise reset as new, its file nodes waiting in m_spareChildren for its own side.
//
// Where the batch may hold documents still to come out of its tree (`hold`), such a document
// built as before waits instead (RootNode::waiting), and so do the ones that waited in the
// batch before when the side is the one they were built from: they are passed by without a
// look at their nodes.
void BuildServerTreeAction::applyRootSide(RootNode &root, const RunContent::ServerSide &side,
                                          RootNode::Entries spares, WaitingEntries before,
                                          bool sidesStillKept)
{
    const bool beside = sidesStillKept && holdsEntriesBeside(side.hash);
    const bool hold = beside && WaitingEntries::enabled();
    const bool carry = hold && !before.empty() && before.phase() == WaitingEntries::Phase::Saved
        && before.side() == side.hash;
    SettledEntries &settled = root.settled();
    keepSettledUnder(root, side.hash, beside && SettledEntries::enabled());
    std::vector<SettledEntries::Item> &held = settled.items();
    std::size_t nextHeld = 0;
    bool strays = false;
    if (!carry && !before.empty())
        spares = withWaitingAsSpares(std::move(spares), before.takeAll());
    WaitingEntries &waiting = root.waiting();
    waiting = carry ? std::move(before) : WaitingEntries();
    std::vector<WaitingEntries::Item> carried = waiting.rebuild();
    auto nextCarried = carried.begin();

    RootNode::Entries &entries = root.entriesBesideSettled();
    RootNode::Entries merged;
    merged.reserve(entries.size() + side.children.size());
    auto next = entries.begin();
    auto spare = spares.begin();
    // The spare node of the path, taken; null for none.
    const auto spareOf = [&](QByteArrayView path) -> std::unique_ptr<EntryNode> {
        while (spare != spares.end() && QByteArrayView((*spare)->path()).compare(path) < 0)
            ++spare;
        if (spare == spares.end() || QByteArrayView((*spare)->path()) != path)
            return nullptr;
        fetchAhead(spares, std::size_t(spare - spares.begin()));
        return std::move(*spare++);
    };
    for (std::size_t at = 0; at < side.children.size(); ++at) {
        const RunContent::ServerSide::Child &kept = side.children[at];
        const QByteArrayView path(kept.path);
        for (; nextHeld < held.size()
             && QByteArrayView(held[nextHeld].entry->path()).compare(path) < 0;
             ++nextHeld)
            strays = true;
        if (nextHeld < held.size() && QByteArrayView(held[nextHeld].entry->path()) == path) {
            SettledEntries::Item &item = held[nextHeld++];
            item.hints = kept.hints;
            item.schemaChildCount = kept.schemaChildCount;
            continue;
        }
        while (next != entries.end() && QByteArrayView((*next)->path()).compare(path) < 0)
            merged.push_back(std::move(*next++));
        const bool inTree = next != entries.end() && QByteArrayView((*next)->path()) == path;
        // One that waited before and that the tree holds now (it cannot, but for a tree read
        // again) goes: the tree's node serves.
        while (nextCarried != carried.end() && nextCarried->sideIndex < at)
            (void)waiting.take((nextCarried++)->entry.get());
        if (nextCarried != carried.end() && nextCarried->sideIndex == at) {
            if (!inTree) {
                waiting.carry(std::move(*nextCarried++));
                continue;
            }
            (void)waiting.take((nextCarried++)->entry.get());
        }
        if (inTree) {
            merged.push_back(std::move(*next++));
        } else if (std::unique_ptr<EntryNode> entry = spareOf(path); !entry) {
            merged.push_back(std::make_unique<EntryNode>(entry::Id(path)));
        } else if (sidesStillKept && builtAsBefore(*entry, kept.hash)) {
            entry->clearMarkers();
            if (hold) {
                if (const std::optional<qint64> bytes = newDownloadBytes(*entry)) {
                    waiting.append({std::move(entry), *bytes, std::uint32_t(at)});
                    continue;
                }
            }
            m_builtAgain.push_back(entry.get());
            merged.push_back(std::move(entry));
            continue;
        } else {
            if (EntryNode::Children children = entry->resetToNew(); !children.empty())
                m_spareChildren.emplace(entry.get(), std::move(children));
            merged.push_back(std::move(entry));
        }
        giveListedSide(*merged.back(), kept);
    }
    while (nextCarried != carried.end())
        (void)waiting.take((nextCarried++)->entry.get());
    std::move(next, entries.end(), std::back_inserter(merged));
    entries = std::move(merged);
    if (strays || nextHeld < held.size())
        putBackUnlisted(root, side);
    if (!held.empty())
        settled.setPhase(SettledEntries::Phase::ServerBuilt);
    root.hash(Location::Server) = side.hash;
    root.setHints(side.hints);
    waiting.setSide(side.hash);
    waiting.setPhase(WaitingEntries::Phase::Built);
    waiting.sortForCheck();
}

// Documents still to come may wait out of the tree, and settled ones be held beside it: not
// where every document of the library must be walked (a minimal sync asks each whether it
// changed; a logout, an archive or the dump of the tree reads every one), and only in the
// hash-of-hashes scheme: under a root below it the tree is built anew, and a hash of the
// schema is made of the tree's text.
bool BuildServerTreeAction::holdsEntriesBeside(const NodeHash &rootSide) const
{
    const ExecuteRequest &request = m_context->request();
    return !m_minimalSync && rootSide.version() == SchemaVersion::hashOfHashesV3
        && m_context->settings().schemaVersion == SchemaVersion::hashOfHashesV3 && !request.isLogout
        && request.toArchive.empty() && !nodeTreeDumped();
}

// The documents that waited, as spare nodes: as the batch that left them would have left
// them out of its tree, in path order among the others.
RootNode::Entries
BuildServerTreeAction::withWaitingAsSpares(RootNode::Entries spares,
                                           std::vector<WaitingEntries::Item> items)
{
    RootNode::Entries merged;
    merged.reserve(spares.size() + items.size());
    auto next = spares.begin();
    for (WaitingEntries::Item &item : items) {
        item.entry->setMarkers(Marker::Rollback | Marker::Rehash);
        const QByteArrayView path(item.entry->path());
        while (next != spares.end() && QByteArrayView((*next)->path()).compare(path) < 0)
            merged.push_back(std::move(*next++));
        merged.push_back(std::move(item.entry));
    }
    std::move(next, spares.end(), std::back_inserter(merged));
    return merged;
}

} // namespace qzsync
