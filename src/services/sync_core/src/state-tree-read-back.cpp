// A tree once saved takes the form that its file reads back as, in place: every node's Final
// hash becomes its Previous one, and the documents that a batch left as it found them are
// held beside the tree for the next batch.

#include "sync_core/state-tree.h"

#include "resolve-tree-helper.h"
#include "state-tree-records.h"
#include "walk-ahead.h"

#include <algorithm>
#include <iterator>

namespace qzsync {

namespace {

// The node as its record in the file reads back: its Final hash becomes its Previous hash;
// the markers the file keeps stay. In place: every batch of a sync turns the whole tree, and
// a new node of each would copy every path once more.
template<typename NodeType>
void toReadBackForm(NodeType &node)
{
    NodeHash previous = std::move(node.hash(Location::Final));
    previous.setVersion(treefile::readBackVersion(previous.version()));
    node.resetToStored(std::move(previous), treefile::keptMarkers(node.markers()));
}

template<typename Pointers>
void dropUnsaved(Pointers &nodes)
{
    nodes.erase(
        std::remove_if(nodes.begin(), nodes.end(),
                       [](const auto &node) { return node->hash(Location::Final).isEmpty(); }),
        nodes.end());
}

// Its hash in every slot, as the file holds it, and nothing asked of it. Every field of each
// slot alike, not only the bytes that the steps compare: the next batch must find the node as
// this one left it.
bool settledNode(const Node &node)
{
    const NodeHash &previous = node.hash(Location::Previous);
    return node.markers() == 0 && !node.isDirty() && node.isStored() && node.storedMarkers() == 0
        && !previous.isEmpty() && previous.version() == SchemaVersion::hashOfHashesV3
        && NodeHash::identical(node.hash(Location::Final), previous)
        && NodeHash::identical(node.hash(Location::Local), previous)
        && NodeHash::identical(node.hash(Location::Server), previous);
}

// A document this batch left as it found it, on the ways a batch takes a document that nothing
// changed: its Previous hashes as the cloud's, as the library's and as the resolution's.
// The next batch does the same with it while the cloud's side and the library's files are
// the same, which is what holding it asks of that batch.
bool settledInBatch(const EntryNode &entry)
{
    if (!settledNode(entry) || entry.children().empty() || entry.serverGeneration() != 0
        || entry.syncedGeneration() != 0 || !settledEntry(entry))
        return false;
    return std::all_of(entry.children().begin(), entry.children().end(), [](const auto &child) {
        return child->hints() == 0 && settledNode(*child);
    });
}

// The settled documents of the list and the ones just settled, in path order.
std::vector<SettledEntries::Item> mergedByPath(std::vector<SettledEntries::Item> held,
                                               std::vector<SettledEntries::Item> added)
{
    if (added.empty())
        return held;
    std::vector<SettledEntries::Item> merged;
    merged.reserve(held.size() + added.size());
    std::merge(std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
               std::back_inserter(merged), [](const auto &a, const auto &b) {
                   return QByteArrayView(a.entry->path()).compare(b.entry->path()) < 0;
               });
    return merged;
}

} // namespace

void turnIntoReadBackForm(StateTree &tree, RootNode::Entries *unsaved)
{
    RootNode &root = tree.root;
    // The file holds no node of them either; the next batch's walk finds them again.
    root.leftOut().clear();
    // Documents still to come that the batch held out of its tree stay out, as the save left
    // them; in any other case they take the form the whole way gives them.
    if (!root.waiting().empty()
        && (root.waiting().phase() != WaitingEntries::Phase::Saved
            || root.hash(Location::Final).isEmpty()))
        root.restoreWaiting();
    SettledEntries &settled = root.settled();
    const bool mayGrow = settled.mayGrow() && SettledEntries::enabled();
    // Settled ones held through a batch that got as far as the save are in the file's form
    // already; in any other case they take the form the whole way gives them.
    if (!settled.empty()
        && (!mayGrow || settled.phase() != SettledEntries::Phase::Resolved
            || root.hash(Location::Final).isEmpty()))
        root.restoreSettled();
    RootNode::Entries &entries = root.entriesBesideSettled();
    if (root.hash(Location::Final).isEmpty()) {
        // The file holds no node at all.
        if (unsaved)
            std::move(entries.begin(), entries.end(), std::back_inserter(*unsaved));
        root = RootNode();
        return;
    }
    const NodeHash side = root.hash(Location::Server);
    std::vector<SettledEntries::Item> settledNow;
    // One walk that turns the entries the file holds and moves the others out (or drops them),
    // both in their order: every batch of a sync passes over the whole library here.
    auto kept = entries.begin();
    for (std::size_t at = 0; at < entries.size(); ++at) {
        // The documents ahead are not moved yet: their nodes are read and turned next.
        fetchAhead(entries, at);
        auto &entry = entries[at];
        if (entry->hash(Location::Final).isEmpty()) {
            if (unsaved)
                unsaved->push_back(std::move(entry));
            continue;
        }
        const bool settles = mayGrow && settledInBatch(*entry);
        SettledEntries::Item item;
        if (settles) {
            item.hints = entry->hints();
            item.schemaChildCount = entry->schemaChildCount();
        }
        EntryNode::Children &children = entry->children();
        dropUnsaved(children);
        for (auto &child : children)
            toReadBackForm(*child);
        toReadBackForm(*entry);
        if (settles) {
            item.entry = std::move(entry);
            settledNow.push_back(std::move(item));
            continue;
        }
        if (&*kept != &entry)
            *kept = std::move(entry);
        ++kept;
    }
    entries.erase(kept, entries.end());
    toReadBackForm(static_cast<Node &>(root));
    if (mayGrow) {
        settled.items() = mergedByPath(settled.takeAll(), std::move(settledNow));
        settled.setSide(side);
    }
    settled.setPhase(SettledEntries::Phase::Taken);
    settled.setMayGrow(false);
}

} // namespace qzsync
