// Which action carries out each step of each protocol.

#include "sync_core/synchronizer.h"

#include "state-action/network-action.h"
#include "state-action/request-missing-hashes-action.h"
#include "state-action/request-server-root-hash-action.h"

#include "state-action/build-local-tree-action.h"
#include "state-action/build-server-tree-action.h"
#include "state-action/check-downloads-action.h"
#include "state-action/gentree/build-server-tree-action.h"
#include "state-action/gentree/resolve-tree-action.h"
#include "state-action/gentree/transfers-and-removal.h"
#include "state-action/resolve-tree-action.h"
#include "state-action/save-previous-tree-action.h"
#include "state-action/simple-actions.h"
#include "state-action/transfers-and-removal.h"
#include "state-action/update-server-root-actions.h"

#include "pestd/assert.h"

namespace qzsync {

// Makes the action for one step; the caller owns it. setState() calls this as the step begins,
// through createAndConnectStateAction(), which also connects the signals and insists on an action
// of the same protocol. Values passed to the constructors are therefore read when the step starts
// and reflect what earlier steps left in the engine.
std::unique_ptr<StateAction> Synchronizer::createStateAction(SyncContext *context, State state)
{
    StateActionArgs args = actionArgs();
    // The action works on the context handed in by the caller, whatever actionArgs() filled in.
    args.context = context;
    // The mode has to be settled before the step is read: sync1_5() and gentree() each assert that
    // the state belongs to their protocol.
    if (state.mode() == SyncMode::Sync1_5) {
        switch (state.sync1_5()) {
        // resetState() comes here too, so this action is made at the end of a batch as well as for
        // a fresh engine.
        case sync1_5::State::Ready:
            return std::make_unique<ReadyAction>(args);
        case sync1_5::State::LoadPreviousTree:
            return std::make_unique<LoadPreviousTreeAction>(args, userId());
        case sync1_5::State::RequestServerRootHash:
            return std::make_unique<RequestServerRootHashAction>(args, networkPair(), jobContext());
        case sync1_5::State::BuildServerTree:
            // Steps that talk to the cloud also get the network pair and the job context; the
            // purely local ones make do with the common arguments.
            return std::make_unique<BuildServerTreeAction>(args, networkPair(), jobContext(),
                                                           *minimalSync());
        case sync1_5::State::RequestMissingHashes:
            return std::make_unique<RequestMissingHashesAction>(args, networkPair(), jobContext(),
                                                                *minimalSync());
        case sync1_5::State::BuildLocalTree:
            return std::make_unique<BuildLocalTreeAction>(args);
        case sync1_5::State::ResolveTree:
            return std::make_unique<ResolveTreeAction>(args);
        case sync1_5::State::CheckDownloads:
            return std::make_unique<CheckDownloadsAction>(args);
        case sync1_5::State::TransfersAndRemoval:
            return std::make_unique<TransfersAndRemovalAction>(args, networkPair(), jobContext(),
                                                               *batchStartTime(), pendingRequest());
        case sync1_5::State::UpdateServerRootSchema:
            return std::make_unique<UpdateServerRootSchemaAction>(args, networkPair(),
                                                                  jobContext());
        case sync1_5::State::UpdateServerRootHash:
            return std::make_unique<UpdateServerRootHashAction>(args, networkPair(), jobContext());
        // Can follow directly on an earlier step, when that step's action reports the sync as
        // completed, so the steps between may not have run.
        case sync1_5::State::SavePreviousTree:
            // The generation comes from the metadata as loaded, which is kept apart from the
            // generation in the current tree.
            return std::make_unique<SavePreviousTreeAction>(
                args, userId(), loadedMetadata().generation, *batchStartTime());
        // Success of this action does not lead to another step: onActionSucceeded() calls
        // cleanup() at the last state.
        case sync1_5::State::Finished:
            return std::make_unique<FinishedAction>(args);
        default:
            break;
        }
    } else {
        // This protocol has nine steps against thirteen: it has no separate steps for requesting
        // the root hash or missing hashes, nor for updating the root schema or hash.
        switch (state.gentree()) {
        case gentree::State::Ready:
            // The gentree namespace has action classes with the same names, so the qualifier
            // decides which protocol runs; without it the other protocol's action would be made.
            return std::make_unique<gentree::ReadyAction>(args);
        case gentree::State::LoadPreviousTree:
            return std::make_unique<gentree::LoadPreviousTreeAction>(args, userId());
        case gentree::State::BuildServerTree:
            return std::make_unique<gentree::BuildServerTreeAction>(args, networkPair(),
                                                                    jobContext(), *minimalSync());
        case gentree::State::BuildLocalTree:
            return std::make_unique<gentree::BuildLocalTreeAction>(args);
        case gentree::State::ResolveTree:
            return std::make_unique<gentree::ResolveTreeAction>(args);
        case gentree::State::CheckDownloads:
            return std::make_unique<gentree::CheckDownloadsAction>(args);
        case gentree::State::TransfersAndRemoval:
            return std::make_unique<gentree::TransfersAndRemovalAction>(
                args, networkPair(), jobContext(), *batchStartTime(), pendingRequest());
        case gentree::State::SavePreviousTree:
            return std::make_unique<gentree::SavePreviousTreeAction>(
                args, userId(), loadedMetadata().generation, *batchStartTime());
        case gentree::State::Finished:
            return std::make_unique<gentree::FinishedAction>(args);
        // Leaves the switch for the assertion below, as in the other branch.
        default:
            break;
        }
    }
    // Reached only by a step without a case. A step added to either enumeration needs a case here
    // besides its name in the table; the null result is refused by createAndConnectStateAction().
    PESTD_ASSERT(false, "no action for {} of {}", state, state.mode());
    return nullptr;
}

} // namespace qzsync
