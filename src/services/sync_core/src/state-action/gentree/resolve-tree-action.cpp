/*
 * Ends the batch early when the library's Local and Server hashes agree down to the children, and
 * otherwise resolves the tree and passes control on to the next step.
 */
#include "state-action/gentree/resolve-tree-action.h"

#include "node-tree-dump.h"
#include "resolve-tree-helper.h"
#include "state-action/resolve-tree-action.h"
#include "sync-log.h"

namespace qzsync::gentree {

void ResolveTreeAction::execute()
{
    if (m_documentProgress)
        m_documentProgress->setPhase(3);
    RootNode &root = m_context->tree().root;
    // Equal root hashes alone do not count as unchanged; the children are compared last, only once
    // the two cheaper conditions hold.
    if (root.hash(Location::Local) == root.hash(Location::Server) && !m_context->hasMissingHashes()
        && childrenHashesMatch(root)) {
        finalizeUnchangedTree(root);
        // With no list set, the download check collects its candidates from the tree itself.
        m_context->setResolvedEstimates(std::nullopt);
        finishEarly();
        return;
    }
    ResolveTreeHelper helper(m_basePath, SyncMode::GenTree,
                             [this](SyncReport::Msg msg) { logReport(std::move(msg)); });
    resolveForCheck(helper, *m_context);
    finishAndContinue();
}

} // namespace qzsync::gentree
