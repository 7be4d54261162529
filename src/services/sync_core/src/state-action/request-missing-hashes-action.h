#pragma once

// The sync1_5 step that finds blobs the server tree names but the cloud does not hold: the
// files of entries about to be archived or of the whole library before a logout are checked,
// and the cloud's own list is asked for when it says it has one. Such nodes are marked
// MissingUpstream, so the rest of the batch uploads them again instead of trusting the cloud.

#include "job/check-missing-files-job.h"
#include "job/download-missing-hashes-job.h"
#include "state-action/network-action.h"

#include <cstdint>
#include <memory>
#include <set>

namespace qzsync {

class RequestMissingHashesAction : public NetworkAction
{
    Q_OBJECT

public:
    RequestMissingHashesAction(const StateActionArgs &args, NetworkPair network,
                               JobContext jobContext, bool minimal);
    State state() const override { return sync1_5::State::RequestMissingHashes; }
    void execute() override;

public Q_SLOTS:
    void onMissingHashesAvailable(const qzsync::ByteArraySet &missingHashes,
                                  const entry::Id &entryId, quint64 jobId);

private:
    void addCheckMissingHashJobsForEntry(const entry::Id &entryId, ReasonForRequest reason);
    void submit(const std::shared_ptr<CheckMissingFilesJob> &job);
    void onDownloadMissingHashesFailed(const NetworkJob::Failure &failure);
    void finishWhenDone();

    std::set<std::uint64_t> m_pendingJobs;
    bool m_minimal;
};

} // namespace qzsync
