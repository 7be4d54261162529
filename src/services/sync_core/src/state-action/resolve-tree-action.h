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

} // namespace qzsync
