#pragma once

// Whether anything needs syncing at all, and if so the resolution of every node's three
// hashes into what the batch does with it.

#include "sync_core/state-action/state-action.h"

namespace qzsync {

class ResolveTreeAction : public StateAction
{
    Q_OBJECT

public:
    using StateAction::StateAction;
    State state() const override { return sync1_5::State::ResolveTree; }
    void execute() override;
};

// Copies each node's Local hash over its Final one: the library is unchanged.
void finalizeUnchangedTree(RootNode &root);
bool childrenHashesMatch(const RootNode &root);

class ResolveTreeHelper;
class SyncContext;
// Resolves the context's tree with the helper and hands the check of downloads its
// candidates, leaving the documents only the cloud has to it unless the tree is dumped: the
// dump shows every decision.
void resolveForCheck(ResolveTreeHelper &helper, SyncContext &context);

} // namespace qzsync
