/*
 * Turns the failure of a network job into its consequence for the sync. Loss of the network is
 * checked first, and then the error code decides whether the whole batch stops or only the
 * document named by the failure's path is set aside. Steps derived from this one connect their
 * jobs to it or call it themselves with a failure they have found.
 */
#include "state-action/network-action.h"

#include "sync-log.h"

#include "http/client.h"

namespace qzsync {

NetworkAction::NetworkAction(const StateActionArgs &args, NetworkPair network,
                             JobContext jobContext)
    : StateAction(args),
      m_client(network.client),
      m_networkWorker(network.worker),
      m_jobContext(std::move(jobContext))
{
    // The context is the pattern for all jobs of this step, so it must not carry the id of a
    // single one.
    m_jobContext.jobId = 0;
}

void NetworkAction::abortJobs()
{
    // The queue is emptied before the running jobs are told to abort, so that no waiting job can
    // take a place they free. The subclass hook runs in between.
    m_networkWorker.clearPending();
    onAbort();
    Q_EMIT m_networkWorker.aborted();
}

void NetworkAction::onNetworkJobFailed(const NetworkJob::Failure &failure)
{
    using Code = NetworkJob::ErrorCode;
    const bool available = m_client.networkAvailable();
    LOG_INFO(lcSynchronizer, "network job failed: {}, availability={}", failure.toString(),
             available);
    // Only a request error while offline ends here. With the network still there, the same code
    // goes on to the switch, which tells the cases apart by domainError.
    if (failure.code == Code::RequestNetworkError && !available) {
        LOG_WARNING(lcSynchronizer,
                    "Network disappeared (error={}) while sync was in flight. Stopping sync.",
                    failure.code);
        failSync(Status::NetworkError, {});
        return;
    }
    const QString details = detailsText(failure.details);
    switch (failure.code) {
    case Code::NoError:
        return;
    case Code::CannotOpenFileError:
        failSync(Status::DiskError, fmt::format("Unable to open file: {}", failure.domainError));
        return;
    case Code::RequestNetworkError:
        // A nonzero domainError is reported as a communication failure with its number; zero has
        // nothing to show and counts as a plain network error.
        if (failure.domainError != 0) {
            failSync(Status::CommunicationError,
                     fmt::format("Network failure: {}", failure.domainError));
        } else {
            LOG_WARNING(lcSynchronizer, "Stopping sync because of network-level failure");
            failSync(Status::NetworkError, {});
        }
        return;
    // These concern one file, so the failure is put on the node at its path and the batch is not
    // failed.
    case Code::ChecksumError:
    case Code::UploadError:
    case Code::DownloadError:
    case Code::NoSchemaError:
    case Code::HashMismatchError:
        setNodeFailure(failure.path, details);
        return;
    // The root did not fit the generation the cloud holds. Another sync is requested and this
    // batch ends with the status Syncing, as the work is to be taken up again.
    case Code::RootHashGenerationMismatch:
        LOG_WARNING(lcSynchronizer, "Root Hash Upload failed, requesting resync");
        Q_EMIT requestSync();
        failSync(Status::Syncing, {});
        return;
    case Code::RootHashError:
        failSync(Status::CommunicationError,
                 fmt::format("Unable to retrieve root hash info: {}", details));
        return;
    case Code::AuthenticationRequired:
        LOG_WARNING(lcSynchronizer, "Stopping sync because authorization failed");
        failSync(Status::AuthenticationError, {});
        return;
    case Code::InactiveEntryEncountered: {
        // A 402 on a request that names no document of the tree (the root's, for one) has no
        // document to set aside: the cloud refuses the library itself.
        const entry::Id id = failure.path.entryId();
        if (m_context->tree().root.findEntry(id) == nullptr) {
            LOG_WARNING(lcSynchronizer, "Inactive entry encountered without an entry: {}",
                        failure.path);
            failSync(Status::CommunicationError,
                     fmt::format("Inactive entry encountered: {}", failure.path));
            return;
        }
        // From here on the entry is known to exist. It loses its lock and is marked inactive,
        // without failing the batch.
        releaseEntryLock(id);
        QZSYNC_GET_ENTRY(m_context->tree().root, id).mark(Marker::Inactive);
        return;
    }
    case Code::UpdateRequiredError:
        failSync(Status::UpdateRequired, details.toStdString());
        return;
    case Code::CloudStorageFull:
        failSync(Status::CloudFull, fmt::format("The cloud has no room: {}", failure.domainError));
        return;
    case Code::DiskFull:
        failSync(Status::DiskFull, details.toStdString());
        return;
    }
}

} // namespace qzsync
