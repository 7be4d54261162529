#pragma once

// The sync1_5 step that reads the cloud's root hash and generation for the batch, and applies
// the directives the cloud sends with them: HTTP/2, parallel jobs, the schema version and the
// policy for deleted immutable files.

#include "job/download-roothash-job.h"
#include "state-action/network-action.h"

namespace qzsync {

class RequestServerRootHashAction : public NetworkAction
{
    Q_OBJECT

public:
    using NetworkAction::NetworkAction;
    State state() const override { return sync1_5::State::RequestServerRootHash; }
    void execute() override;

public Q_SLOTS:
    void onServerRootHashAvailable(const qzsync::DownloadRootHashJob::RootHashSpec &root);

private:
    void onDownloadHashFailed(const NetworkJob::Failure &failure);
    void applyHttpVersion(bool disable);
    void applySettings(const DownloadRootHashJob::RootHashSpec &root);
};

} // namespace qzsync
