#pragma once

// The base of every step that talks to the cloud: it makes its jobs through the batch's
// network worker with the batch's request context, and turns a failed job into a failure of
// the batch or of one document only.

#include "sync_core/state-action/state-action.h"

#include "sync_core/job/network-job.h"
#include "sync_core/network-worker.h"

namespace http {
class Client;
}

namespace qzsync {

using JobContext = RequestContext;

struct NetworkPair
{
    http::Client &client;
    NetworkWorker &worker;
};

class NetworkAction : public StateAction
{
    Q_OBJECT

public:
    NetworkAction(const StateActionArgs &args, NetworkPair network, JobContext jobContext);

    JobContext jobContext() const { return m_jobContext; }
    // Drops the queued jobs and aborts the running ones.
    void abortJobs();

public Q_SLOTS:
    void onNetworkJobFailed(const qzsync::NetworkJob::Failure &failure);

protected:
    virtual void onAbort() { }

    http::Client &m_client;
    NetworkWorker &m_networkWorker;
    JobContext m_jobContext;
};

} // namespace qzsync
