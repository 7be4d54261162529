/*
 * Decides whether a batch has anything to sync, and resolves the tree when it has. The step
 * compares the root's Local and Server hashes along with conditions that equal roots do not cover;
 * when all of them agree, Local becomes Final and the batch ends early. Otherwise a helper that
 * lives only for the call resolves the tree in place, the estimates go to the context and the
 * batch continues.
 */
#include "state-action/resolve-tree-action.h"

#include "node-tree-dump.h"
#include "resolve-tree-helper.h"
#include "sync-log.h"

namespace qzsync {

// Entries and their children are written too, not just the root: SavePreviousTreeAction takes an
// entry with a Previous hash and an empty Final one for forgotten, and removes its synced copies.
void finalizeUnchangedTree(RootNode &root)
{
    LOG_DEBUG(lcSynchronizer,
              "Root local hash matches server hash (hash={}). Library is unchanged. "
              "Finishing sync early.",
              root.hash(Location::Local));
    root.hash(Location::Final) = root.hash(Location::Local);
    for (const auto &entry : root.entries()) {
        entry->hash(Location::Final) = entry->hash(Location::Local);
        for (const auto &child : entry->children())
            child->hash(Location::Final) = child->hash(Location::Local);
    }
}

bool childrenHashesMatch(const RootNode &root)
{
    // A document that waits has a Server hash and no Local one; a settled one held beside the
    // tree has its Previous hash in both once the local build took it.
    const SettledEntries &settled = root.settled();
    // Settled documents without a Local hash cannot be compared, so they count as a mismatch.
    if (!settled.empty() && !settled.holds(Location::Local))
        return false;
    const RootNode::Entries &entries = root.entriesBesideSettled();
    // One waiting document is enough for a mismatch, while a tree with no entries at all matches.
    // Only the entries' own hashes are compared, not those of their files.
    return root.waiting().empty()
        && std::all_of(entries.begin(), entries.end(), [](const auto &entry) {
               return entry->hash(Location::Local) == entry->hash(Location::Server);
           });
}

void resolveForCheck(ResolveTreeHelper &helper, SyncContext &context)
{
    RootNode &root = context.tree().root;
    if (nodeTreeDumped()) {
        helper.resolveTree(root);
        context.setResolvedEstimates(std::nullopt);
    } else {
        context.setResolvedEstimates(helper.resolveTreeForCheck(root));
    }
    printNodeTree(TreeState::Final, root);
}

void ResolveTreeAction::execute()
{
    if (m_documentProgress)
        m_documentProgress->setPhase(3);
    RootNode &root = m_context->tree().root;
    const bool childrenMatch = childrenHashesMatch(root);
    // A settled document held beside the tree has no marks.
    const RootNode::Entries &entries = root.entriesBesideSettled();
    const bool schemaUpload = std::any_of(entries.begin(), entries.end(), [](const auto &entry) {
        return entry->isMarked(Marker::ForceSchemaUpload);
    });
    const Settings settings = m_context->settings();
    const bool missing = m_context->hasMissingHashes();
    // Under hashOfHashesV3 equal roots are not enough: if one document has Local hash A and Server
    // hash B, childrenMatch is false and the tree is resolved. Under another schema version the
    // same document would not prevent the early finish.
    if (root.hash(Location::Local) == root.hash(Location::Server) && !missing
        && (settings.schemaVersion != SchemaVersion::hashOfHashesV3 || childrenMatch)
        && !schemaUpload) {
        finalizeUnchangedTree(root);
        m_context->setResolvedEstimates(std::nullopt);
        finishEarly();
        return;
    }
    LOG_INFO(lcSynchronizer,
             "sync resolution: root hash (local={} server={}); hasMissingHashes={}; schema "
             "ver={}; children hashes match={}; children require schema upload={}",
             root.hash(Location::Local), root.hash(Location::Server), missing,
             settings.schemaVersion, childrenMatch, schemaUpload);
    ResolveTreeHelper helper(m_basePath, SyncMode::Sync1_5,
                             [this](SyncReport::Msg msg) { logReport(std::move(msg)); });
    resolveForCheck(helper, *m_context);
    finishAndContinue();
}

} // namespace qzsync
