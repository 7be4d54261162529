#pragma once

#include "sync_core/state-action/state-action.h"

namespace qzsync::gentree {

// The gentree resolution: it finishes early on equal hashes of the root and every entry,
// whatever the schema version.
class ResolveTreeAction : public StateAction
{
    Q_OBJECT

public:
    using StateAction::StateAction;
    qzsync::State state() const override { return gentree::State::ResolveTree; }
    void execute() override;
};

} // namespace qzsync::gentree
