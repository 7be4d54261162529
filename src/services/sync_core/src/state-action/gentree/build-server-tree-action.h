#pragma once

// The gentree server tree: the library's entries, then every listed entry's files, written
// into the Server slots with the entries' generations. A listing that fails ends the step
// with a failure, so the batch never waits for an answer that will not come.

#include "state-action/build-server-tree-action.h"

#include "sync_core/gentree/gentree-util.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace qzsync::gentree {

class BuildServerTreeAction : public qzsync::BuildServerTreeAction
{
    Q_OBJECT

public:
    using qzsync::BuildServerTreeAction::BuildServerTreeAction;
    qzsync::State state() const override { return gentree::State::BuildServerTree; }
    void execute() override;

    void handleGetEntriesResult(const Library &library, const std::vector<Entry> &entries,
                                std::optional<std::int64_t> lastPurgeGeneration);
    void requestFiles(EntryNode &entry);
    void handleGetFilesResult(EntryNode &entry, const Library &library, const Entry &record,
                              std::optional<std::int64_t> lastPurgeGeneration);

private:
    void onListingFailed(const NetworkJob::Failure &failure, EntryNode *entry);
    void filesDone(const QByteArray &id);
    void listingFinished();

    std::set<QByteArray> m_pendingFileRequests;
    std::int64_t m_libraryGeneration = 0;
};

} // namespace qzsync::gentree
