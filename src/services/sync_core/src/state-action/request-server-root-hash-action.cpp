/*
 * Fetches the cloud's root and prepares the batch with it. The answer is validated before anything
 * is stored, and then its hash and generation go into the state tree, where later steps find them.
 * The same answer can carry wishes of the cloud about the HTTP version, the number of parallel
 * jobs and the settings, which are applied before the step finishes. A failed download and an
 * unusable root take the same way through onNetworkJobFailed().
 */
#include "state-action/request-server-root-hash-action.h"

#include "run-content.h"
#include "sync-log.h"
#include "sync_core/hash.h"

#include "http/client.h"

#include "pestd/assert.h"

#include <QThread>

namespace qzsync {

void RequestServerRootHashAction::execute()
{
    if (m_documentProgress)
        m_documentProgress->setPhase(2);
    auto job = m_networkWorker.makeJob<DownloadRootHashJob>(jobContext());
    connect(job.get(), &DownloadRootHashJob::rootHashDownloaded, this,
            &RequestServerRootHashAction::onServerRootHashAvailable);
    connect(job.get(), &NetworkJob::jobFailed, this,
            &RequestServerRootHashAction::onDownloadHashFailed);
    m_networkWorker.enqueue(job);
}

void RequestServerRootHashAction::onServerRootHashAvailable(
    const DownloadRootHashJob::RootHashSpec &root)
{
    PESTD_ASSERT(QThread::currentThread() == thread(), "QThread::currentThread() == thread()");
    LOG_DEBUG(lcSynchronizer, " - server hash available: {}", root.toString());
    // An empty hash passes whatever its generation and leaves the tree as it is. A hash with
    // generation 0 is refused, one with generation 1 goes on.
    if (!root.hash.isEmpty() && root.generation <= 0) {
        // A root with no generation to publish on is not a new account's: taken for one, the
        // batch would publish its own tree over the cloud's.
        LOG_WARNING(lcSynchronizer, "Root of the cloud has no usable generation: {}",
                    root.generation);
        // The failure is built by hand to use the common handling, which ends the batch as a
        // communication error. The path is "." because no document is concerned.
        onNetworkJobFailed({entry::file::Path("."), NetworkJob::ErrorCode::RootHashError, 0,
                            tr("Corrupt root hash"), 0});
        return;
    }
    if (!root.hash.isEmpty()) {
        // The root names the schema every later step reads: text that is no SHA-256 hash
        // names nothing, and decoding it anyway would put a hash of another length in the tree.
        const auto decoded = Hash::fromHex(QLatin1StringView(root.hash));
        if (!decoded) {
            LOG_WARNING(lcSynchronizer, "Root hash of the cloud is unusable: {}",
                        decoded.unwrap_error_as());
            onNetworkJobFailed({entry::file::Path("."), NetworkJob::ErrorCode::RootHashError, 0,
                                tr("Corrupt root hash"), 0});
            return;
        }
        // Both checks have passed, so generation and hash are stored together and the tree does
        // not get one without the other.
        StateTree &tree = m_context->tree();
        tree.metadata.generation = root.generation;
        tree.root.hash(Location::Server) = NodeHash(decoded.unwrap_as().toByteArray(), 0, 0);
    }
    if (const std::shared_ptr<RunContent> content = m_context->runContent())
        content->beginBatch(root.generation);
    m_context->setHasMissingHashes(root.hasMissingHashes);
    // The cloud may leave these values out. An absent one means no change, not a return to a
    // default.
    if (root.disableHTTP2)
        applyHttpVersion(*root.disableHTTP2);
    if (root.maxNetworkJobs) {
        LOG_INFO(lcSynchronizer, "Cloud requested max number of network jobs:{}",
                 *root.maxNetworkJobs);
        m_networkWorker.setMaxConcurrent(*root.maxNetworkJobs);
    }
    // Has to come before finishAndContinue(), so that the next step already sees the new settings.
    applySettings(root);
    finishAndContinue();
}

void RequestServerRootHashAction::applyHttpVersion(bool disable)
{
    // Read before the new version is set, as the comparison below needs the old one.
    const http::HttpVersion before = m_client.httpVersion();
    if (disable)
        LOG_INFO(lcSynchronizer, "Sever requested to disable HTTP/2");
    else
        LOG_INFO(lcSynchronizer, "Sever requested to allow HTTP/2");
    const http::HttpVersion wanted
        = disable ? http::HttpVersion::Http2Disabled : http::HttpVersion::AllowHttp2;
    m_client.setHttpVersion(wanted);
    // Cached connections were opened under the old version and are dropped only on a real change.
    // A request to disable HTTP/2 clears them the first time; the same request in the next batch
    // finds the version already set and returns here.
    if (wanted == before)
        return;
    LOG_INFO(lcSynchronizer, "HTTP client has changed HTTP version, clearing connection cache");
    const auto reason = http::ClearConnectionCacheReason::HttpVersionChange;
    LOG_DEBUG(lcSynchronizer, "Clearing connection cache ({})", reason);
    m_client.clearConnectionCache(reason);
}

// Works on a copy of the settings and writes it back only if something differs, so an answer with
// nothing new does not touch the context.
void RequestServerRootHashAction::applySettings(const DownloadRootHashJob::RootHashSpec &root)
{
    Settings settings = m_context->settings();
    if (root.schemaVersion) {
        const auto current = static_cast<std::int32_t>(settings.schemaVersion);
        const std::int32_t requested = *root.schemaVersion;
        // With version 4 in use, a requested 3 is only logged, 4 does nothing, and 5 is noted in
        // cloudRequestedVersion. The schemaVersion in use is not changed here.
        if (requested < current) {
            LOG_DEBUG(lcSynchronizer,
                      "Cloud signalled schema version DOWNgrade ({} -> {}). Ignored", current,
                      requested);
        } else if (requested > current) {
            LOG_INFO(lcSynchronizer, "Cloud signalled schema version change: {} -> {}", current,
                     requested);
            settings.cloudRequestedVersion = static_cast<SchemaVersion>(requested);
        }
    }
    if (root.deletedImmutableAction
        && *root.deletedImmutableAction != settings.deletedImmutableAction) {
        LOG_INFO(lcSynchronizer, "cloud signalled deletedImmutableAction change: {} -> {}",
                 settings.deletedImmutableAction, *root.deletedImmutableAction);
        settings.deletedImmutableAction = *root.deletedImmutableAction;
    }
    if (!(settings == m_context->settings()))
        m_context->setSettings(settings);
}

// Unlike a failed check for missing hashes, this goes to the common failure handling, and the step
// does not move on from here without a root.
void RequestServerRootHashAction::onDownloadHashFailed(const NetworkJob::Failure &failure)
{
    LOG_DEBUG(lcSynchronizer, " - onDownloadHashFailed: {}", failure.toString());
    onNetworkJobFailed(failure);
}

} // namespace qzsync
