#pragma once

// The step that turns a batch's outcome into the state the next sync starts from: it
// completes archiving, removes the tombstones of deletions the cloud has, keeps the content
// and metadata files exchanged with the cloud as the common ancestors of later conflicts,
// puts rolled-back documents back to their previous state and replaces the .tree file
// durably. Whatever happens while saving, the step succeeds; a failed save is logged and
// reported.

#include "sync_core/state-action/state-action.h"

#include "user/iuserid.h"

#include <optional>
#include <vector>

namespace qzsync {

class SavePreviousTreeAction : public StateAction
{
    Q_OBJECT

public:
    SavePreviousTreeAction(const StateActionArgs &args, const pefm::libs::user::IUserId &userId,
                           qint64 loadedGeneration, qint64 batchStartTime);
    State state() const override { return sync1_5::State::SavePreviousTree; }
    void execute() override;

private:
    void finishArchiving();
    void removeTombstones(const QString &basePath, RootNode &root);
    // The content and metadata of each document that the batch exchanged with the cloud, as
    // the cloud now holds them: what a later conflict over the document's tags or fields is
    // merged against.
    void keepSyncedCopies(const RootNode &root) const;
    // The same, once, for the documents that no batch exchanged since the copies were kept or
    // since they were lost.
    void keepSettledCopiesOnce(const RootNode &root) const;
    void removeSyncedCopiesOfForgotten(const RootNode &root) const;
    void prepareTreeForSave(RootNode &root);
    void saveTree();
    // Appends what the batch changed to the journal of the tree instead; false when the tree
    // is to be written whole.
    bool appendToJournal(const QString &path);
    // The saved file that the journal may follow; none when the tree is to be written whole.
    const SavedTreeFile *journalBasis() const;
    void reportSaveFailure(const QString &detail);

    const pefm::libs::user::IUserId &m_userId;
    qint64 m_loadedGeneration;
    qint64 m_batchStartTime;
    // The entries that the file does not hold as the save writes them, found by the walk that
    // prepares the tree when the save may go to the journal.
    std::optional<std::vector<const EntryNode *>> m_changedSinceStored;
};

namespace gentree {

class SavePreviousTreeAction : public qzsync::SavePreviousTreeAction
{
    Q_OBJECT

public:
    using qzsync::SavePreviousTreeAction::SavePreviousTreeAction;
    qzsync::State state() const override { return gentree::State::SavePreviousTree; }
};

} // namespace gentree

} // namespace qzsync
