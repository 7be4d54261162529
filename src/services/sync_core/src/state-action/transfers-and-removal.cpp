#include "state-action/transfers-and-removal.h"

#include "cloudarchive.h"
#include "hash-helper.h"
#include "job/shared-blob-download-job.h"
#include "job/shared-blob-upload-job.h"
#include "job/upload-schema-job.h"
#include "run-content.h"
#include "schema-helpers.h"
#include "state-action/finished-documents-writer.h"
#include "state-action/local-removal.h"
#include "sync-helpers.h"
#include "sync-log.h"
#include "sync_core/entry-node.h"
#include "sync_core/hash.h"
#include "sync_core/job/download-blob-job.h"
#include "sync_core/job/upload-blob-job.h"
#include "sync_core/root-node.h"

#include "entryfile/entry-files.h"
#include "entryfile/helper-functions.h"
#include "entryfile/metadatafile.h"
#include "filesystem/file-system.h"
#include "http/client.h"

#include <QJsonDocument>
#include <QUuid>

#include <algorithm>
#include <vector>

namespace qzsync {
namespace {

constexpr Markers kAnyTransfer = 0x800F;
constexpr Markers kBuildsSet = 0x800B;
constexpr Markers kTriesSchemaUpload = 0x8009;
constexpr Markers kNeedsLock = 7;
// Long enough for a document's file to go over an ordinary link, short against the time a
// large one takes over a slow one: only then does a change wait for it.
constexpr std::chrono::seconds kLongTransfer {5};

void logSkippedRollback(const EntryNode &entry, bool inactive)
{
    LOG_DEBUG(lcSynchronizer, " - skipping entry {}: marked rollback={} inactive={}", entry.path(),
              true, inactive);
}

void logSkippedWithoutTransfer(const EntryNode &entry)
{
    LOG_DEBUG(lcSynchronizer,
              " - skipping entry {} without up/download markers: {} (prev={}, local={}, "
              "server={}, final={})",
              entry.path(), readable(entry.markers()), entry.hash(Location::Previous),
              entry.hash(Location::Local), entry.hash(Location::Server),
              entry.hash(Location::Final));
}

} // namespace

TransfersAndRemovalAction::TransfersAndRemovalAction(const StateActionArgs &args,
                                                     NetworkPair network, JobContext jobContext,
                                                     qint64 batchStartTime,
                                                     const ExecuteRequest *pendingRequest)
    : NetworkAction(args, network, std::move(jobContext)),
      m_batchStartTime(batchStartTime),
      m_pendingRequest(pendingRequest),
      m_writer(std::make_unique<FinishedDocumentsWriter>(
          m_basePath, this,
          [this](const FinishedDocumentsWriter::Result &result) { onDocumentStored(result); }))
{ }

TransfersAndRemovalAction::~TransfersAndRemovalAction()
{
    if (!m_transferJobs.isEmpty())
        LOG_DEBUG(lcSynchronizer, "Destroyed TransfersAndRemovalAction with {} active transfer(s)",
                  m_transferJobs.size());
}

State TransfersAndRemovalAction::state() const
{
    return sync1_5::State::TransfersAndRemoval;
}

RootNode &TransfersAndRemovalAction::root()
{
    return m_context->tree().root;
}

void TransfersAndRemovalAction::succeedOnce()
{
    if (isDone()) {
        LOG_WARNING(lcSynchronizer, "[{}] ignoring a second outcome (success)", state());
        return;
    }
    finishAndContinue();
}

void TransfersAndRemovalAction::failOnce(Status status, const std::string &message)
{
    if (isDone()) {
        LOG_WARNING(lcSynchronizer, "[{}] ignoring a second outcome (failure {}: {})", state(),
                    status, message);
        return;
    }
    failSync(status, message);
}

void TransfersAndRemovalAction::recomputeFinal(EntryNode &entry)
{
    entry.hash(Location::Final) = computeParentHash(entry, Location::Final, state().mode(),
                                                    m_context->settings().schemaVersion);
}

void TransfersAndRemovalAction::execute()
{
    if (m_documentProgress)
        m_documentProgress->setPhase(4);
    LOG_DEBUG(lcSynchronizer, " - starting transfers");
    PESTD_ASSERT(m_transferJobs.isEmpty(), "m_transferJobs.isEmpty()");
    PESTD_ASSERT(m_networkWorker.pendingTasks().empty(), "m_networkWorker.queuedTaskCount() == 0");
    PESTD_ASSERT(!m_networkWorker.hasActiveJobs(), "!m_networkWorker.hasActiveJobs()");
    // A settled document held beside the tree is one the step has nothing to do with: it has no
    // marks, its Final hash is its Previous one and its files are where they were.
    if (root().settled().phase() != SettledEntries::Phase::Resolved)
        root().restoreSettled();
    updateDocumentCount();
    noteLocalContent();
    // Each document's count once, not once a comparison, and only of the documents the step
    // does anything with: every batch of a sync passes by the documents settled before it and
    // the ones left for later, which are only logged. Equal counts may come in any order.
    const ProtocolFlag flag = m_context->protocolFlag();
    std::vector<std::pair<quint32, EntryNode *>> entries;
    for (const auto &entry : root().entriesBesideSettled()) {
        const bool finalToMake
            = entry->isMarked(Marker::Rehash) && entry->hash(Location::Final).isEmpty();
        const bool transfers = !entry->isMarked(Marker::Rollback)
            && (entry->isMarkedAny(kAnyTransfer)
                || (entry->isInactive(flag) && !entry->hash(Location::Final).isEmpty()));
        if (finalToMake || transfers)
            entries.emplace_back(entry->childCount(Location::Server), entry.get());
        else if (entry->isMarked(Marker::Rollback))
            logSkippedRollback(*entry, entry->isInactive(flag));
        else
            logSkippedWithoutTransfer(*entry);
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[count, entry] : entries) {
        const bool inactive = entry->isInactive(flag);
        if (entry->isMarked(Marker::Rehash) && entry->hash(Location::Final).isEmpty())
            recomputeFinal(*entry);
        if (entry->isMarked(Marker::Rollback)) {
            logSkippedRollback(*entry, inactive);
            continue;
        }
        if (inactive && !entry->hash(Location::Final).isEmpty()) {
            LOG_DEBUG(lcSynchronizer, "Allowing download of inactive document:{} {}", entry->path(),
                      readable(entry->markers()));
            const auto takeServer = [](Node &node) {
                node.unmark(Marker::ForUpload | Marker::ForServerRemove);
                node.hash(Location::Final) = node.hash(Location::Server);
            };
            takeServer(*entry);
            for (const auto &child : entry->children())
                takeServer(*child);
            entry->mark(Marker::Rehash);
        }
        if (!entry->isMarkedAny(kAnyTransfer)) {
            logSkippedWithoutTransfer(*entry);
            continue;
        }
        const entry::Id id = entry->id();
        if (!m_lockedEntries.isLocked(id) && entry->isMarkedAny(kNeedsLock)) {
            LOG_WARNING(lcSynchronizer,
                        "Document not locked:{} but exists in local with markers:{}", entry->path(),
                        toReadable(entry->markers()));
            logReport({SyncReport::ErrorType::ShouldBeLocked, entry::file::Path(entry->path()),
                       QString::fromStdString(toReadable(entry->markers())), nowMs()});
            rollbackEntry(root(), *entry);
            continue;
        }
        const bool removed
            = removeLocalFiles(m_basePath, *entry,
                               [this](const entry::file::Path &path) { Q_EMIT pathDeleted(path); });
        if (!removed) {
            // What stays on disk must not be taken as gone: the next batch sees it again.
            rollbackEntry(root(), *entry);
            continue;
        }
        addTransfersForEntry(*entry);
        if (m_lockedEntries.isLocked(id) && !m_transferJobs.contains(id))
            finishTransferredEntry(*entry, {});
    }
    maybeAllTransfersFinished();
    if (!isDone() && m_context->carriesUploads()) {
        m_longTransferCheck.setInterval(std::chrono::seconds(1));
        connect(&m_longTransferCheck, &QTimer::timeout, this,
                &TransfersAndRemovalAction::maybeLeaveLongTransfers);
        m_longTransferCheck.start();
    }
}

void TransfersAndRemovalAction::noteLocalContent()
{
    const std::shared_ptr<RunContent> content = m_context->runContent();
    // They serve this batch's downloads only: a later batch notes them if it has any.
    const auto downloads = [](const auto &entry) {
        return !entry->isMarked(Marker::Rollback)
            && (entry->isMarked(Marker::ForDownload)
                || std::any_of(
                    entry->children().begin(), entry->children().end(),
                    [](const auto &child) { return child->isMarked(Marker::ForDownload); }));
    };
    if (!content)
        return;
    // Whether any document downloads, asked first of the ones this batch locked, which are
    // the ones that mostly do: a look from the start of the library passes, late in a large
    // one, over most of the documents and their files before it reaches one.
    const auto lockedDownloads = [&] {
        return std::any_of(m_lockedEntries.taken().begin(), m_lockedEntries.taken().end(),
                           [&](const entry::Id &id) {
                               const EntryNode *entry = root().findEntry(id);
                               return entry && downloads(entry);
                           });
    };
    const RootNode::Entries &inTree = root().entriesBesideSettled();
    if (!lockedDownloads() && std::none_of(inTree.begin(), inTree.end(), downloads))
        return;
    // Files are named by their SHA-256: a file of the library that holds a blob to download
    // serves as its source, whichever document it belongs to. A settled document held beside
    // the tree has its Previous hashes as the Local ones.
    const auto note = [&](const EntryNode &entry, Location location) {
        // A document at the state an earlier batch noted has the same files at the same
        // hashes: its notes stand.
        if (!content->noteDocumentContent(entry.path(), entry.hash(location).bytes()))
            return;
        for (const auto &child : entry.children()) {
            const NodeHash &local = child->hash(location);
            if (!local.isEmpty())
                content->noteFile(
                    local.toHex(),
                    entry::file::absolutePath(m_basePath, entry::file::Path(child->path())));
        }
    };
    const std::vector<SettledEntries::Item> &settled = root().settled().items();
    auto nextSettled = settled.begin();
    for (const auto &entry : inTree) {
        const QByteArrayView path(entry->path());
        for (; nextSettled != settled.end()
             && QByteArrayView(nextSettled->entry->path()).compare(path) < 0;
             ++nextSettled)
            note(*nextSettled->entry, Location::Previous);
        note(*entry, Location::Local);
    }
    for (; nextSettled != settled.end(); ++nextSettled)
        note(*nextSettled->entry, Location::Previous);
}

void TransfersAndRemovalAction::updateDocumentCount()
{
    if (!m_documentProgress)
        return;
    std::vector<QByteArrayView> toMove;
    // The documents still to come that wait beside the tree are rolled back, each with a
    // Server hash and no Previous one: every one is still to move, in its path's place. A
    // settled one held beside it has the same Server and Previous hash: none is.
    const std::vector<WaitingEntries::Item> &waiting = root().waiting().items();
    auto nextWaiting = waiting.begin();
    // So is each new document the local build left out of the tree, which has no hash at all.
    const std::vector<QByteArray> &leftOut = root().leftOut();
    auto nextLeftOut = leftOut.begin();
    for (const auto &entry : root().entriesBesideSettled()) {
        const QByteArrayView path(entry->path());
        for (; nextWaiting != waiting.end()
             && QByteArrayView(nextWaiting->entry->path()).compare(path) < 0;
             ++nextWaiting)
            toMove.push_back(nextWaiting->entry->path());
        for (; nextLeftOut != leftOut.end() && QByteArrayView(*nextLeftOut).compare(path) < 0;
             ++nextLeftOut)
            toMove.push_back(*nextLeftOut);
        if (entry->isMarked(Marker::Rollback) && entry->isInactive(m_context->protocolFlag()))
            continue;
        const NodeHash &server = entry->hash(Location::Server);
        if (entry->isMarkedAny(Marker::ForUpload | Marker::ForDownload)
            || server != entry->hash(Location::Previous) || server.isEmpty())
            toMove.push_back(path);
    }
    for (; nextWaiting != waiting.end(); ++nextWaiting)
        toMove.push_back(nextWaiting->entry->path());
    toMove.insert(toMove.end(), nextLeftOut, leftOut.end());
    m_documentProgress->updateDocumentCount(toMove, m_context->settings().maxLockCount());
}

void TransfersAndRemovalAction::addTransfersForEntry(EntryNode &entry)
{
    if (entry.isMarked(Marker::Rehash))
        recomputeFinal(entry);
    if (entry.hash(Location::Final).isEmpty())
        checkAndSendMissingTombstoneReport(m_syncReport, entry, m_basePath);
    if (!entry.isMarkedAny(kBuildsSet))
        return;
    auto transfers = std::make_shared<TransfersForEntry>(entry.id());
    PESTD_ASSERT(!entry.isMarked(Marker::Rollback), "!entryNode.isMarked(Marker::Rollback)");
    if (entry.isMarkedAny(kTriesSchemaUpload))
        addUploadOrServerRemoveToTransfer(entry, transfers);
    if (entry.isMarked(Marker::ForDownload))
        addDownloadToTransfer(entry, transfers);
    if (transfers->hasJobs())
        m_transferJobs.insert(entry.id(), transfers);
}

bool TransfersAndRemovalAction::metadataFileIsDocument(const QString &path) const
{
    const QByteArray bytes = FileSystem::instance().readFile(path, 0xA00000);
    if (bytes.isEmpty())
        return false;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        LOG_WARNING(lcSynchronizer, "Parse error in metadata {} with error {}", path,
                    error.errorString());
        return false;
    }
    return MetadataFile(document.object()).type() == MetadataFile::DocumentType;
}

void TransfersAndRemovalAction::addUploadOrServerRemoveToTransfer(EntryNode &entry,
                                                                  const Transfers &transfers)
{
    if (entry.hash(Location::Final).isEmpty())
        return;
    const auto schemaJob = createUploadSchemaJob(entry, transfers);
    if (entry.isMarked(Marker::MissingUpstream)) {
        schemaJob->setRecoveredMissingHash(true);
        if (!entry.isMarked(Marker::Archived)) {
            entry.mark(Marker::ForUpload);
            for (const auto &child : entry.children())
                child->mark(Marker::ForUpload);
        }
    }
    std::string parentHash;
    const entry::Files files(m_basePath, entry.id());
    if (m_context->protocolFlag() == ProtocolFlag::Limited && !entry.hasMissingUpstream()
        && metadataFileIsDocument(files.metadataPath()))
        parentHash = entry.hash(Location::Final).toHex().toStdString();
    QSet<QByteArray> inFlight;
    for (const auto &child : entry.children()) {
        if (!child->isMarked(Marker::ForUpload))
            continue;
        const NodeHash &final = child->hash(Location::Final);
        if (final.isEmpty()) {
            LOG_WARNING(lcSynchronizer, "Skipping upload of {} since final hash is empty",
                        child->path());
            continue;
        }
        if (inFlight.contains(final.toByteArray())) {
            LOG_DEBUG(lcSynchronizer, "upload of hash {} for file {} already in flight",
                      final.toHex(), child->path());
            continue;
        }
        inFlight.insert(final.toByteArray());
        PESTD_ASSERT(!child->path().isEmpty(), "!file.path().isEmpty()");
        const entry::file::Path path(child->path());
        const QString localPath = entry::file::absolutePath(m_basePath, path);
        const std::shared_ptr<RunContent> content = m_context->runContent();
        const bool plain = content && parentHash.empty()
            && !child->isMarkedAny(Marker::RecoveredEmptyHash | Marker::MissingUpstream);
        auto upload = plain
            ? m_networkWorker.makeJob<SharedBlobUploadJob>(m_jobContext, final.toHex(), path,
                                                           final.size(), localPath, content)
            : m_networkWorker.makeJob<UploadBlobJob>(m_jobContext, final.toHex(), path,
                                                     final.size(), localPath, parentHash);
        upload->setRecoveredEmptyHash(child->isMarked(Marker::RecoveredEmptyHash));
        upload->setRecoveredMissingHash(child->isMarked(Marker::MissingUpstream));
        schemaJob->addChildJob(upload);
    }
    if (m_documentProgress)
        m_documentProgress->onJobScheduled(entry::file::Path(entry.path()), schemaJob->hash(),
                                           schemaJob->bytesTotal());
    if (schemaJob->hasChildJobs()) {
        EntryNode *node = &entry;
        const std::weak_ptr<UploadSchemaJob> weakJob = schemaJob;
        // Once its files are up, the document's schema goes ahead of the files of the
        // documents behind it: the document is then up and counted as such, instead of
        // every document waiting for the last file of the whole batch.
        connect(schemaJob.get(), &UploadSchemaJob::readyToRun, this, [this, node, weakJob] {
            PESTD_ASSERT(!node->isInactive(m_context->protocolFlag()),
                         "!entryNode.isInactive(m_sync.protocolFlag())");
            if (auto job = weakJob.lock())
                m_networkWorker.enqueueFirst(job);
        });
        schemaJob->enqueueChildJobs(m_networkWorker);
    } else {
        m_networkWorker.enqueue(schemaJob);
    }
    transfers->setUploadJobWithChildren(schemaJob);
}

std::shared_ptr<UploadSchemaJob>
TransfersAndRemovalAction::createUploadSchemaJob(EntryNode &entry, const Transfers &transfers)
{
    const QByteArray schema
        = createSchema(entry, Location::Final, m_context->settings().schemaVersion);
    // The cloud holds this text under the name from now on, whatever was read under it.
    if (const std::shared_ptr<RunContent> content = m_context->runContent())
        content->forgetSchema(entry.hash(Location::Final).toHex());
    auto job = m_networkWorker.makeJob<UploadSchemaJob>(
        m_jobContext, entry.hash(Location::Final).toHex(), entry.id(), schema);
    const std::weak_ptr<TransfersForEntry> weak = transfers;
    connect(job.get(), &NetworkJob::jobFailed, this,
            [this, weak](const NetworkJob::Failure &failure) { onUploadJobFailed(failure, weak); });
    EntryNode *node = &entry;
    connect(job.get(), &Task::finished, this, [this, weak, node] {
        node->mark(Marker::SchemaUploaded);
        if (auto set = weak.lock())
            onUploadJobFinished(set);
    });
    if (entry.isMarked(Marker::ForceSchemaUpload)) {
        root().mark(Marker::ForUpload | Marker::Rehash);
        entry.unmark(Marker::ForceSchemaUpload, true);
    }
    return job;
}

void TransfersAndRemovalAction::addDownloadToTransfer(EntryNode &entry, const Transfers &transfers)
{
    if (entry.hash(Location::Final).isEmpty())
        return;
    for (const auto &child : entry.children()) {
        if (!child->isMarked(Marker::ForDownload))
            continue;
        const entry::file::Path path(child->path());
        const entry::file::Path target
            = child->isMarked(Marker::Conflict) ? path + u".remote" : path;
        const QString tempPath = QStringLiteral("%1%2-%3").arg(
            downloadCachePath(m_basePath), target.toString(),
            QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
        const NodeHash &final = child->hash(Location::Final);
        auto job = makeDownloadJob(final, path, tempPath);
        job->setRecoveredEmptyHash(child->isMarked(Marker::RecoveredEmptyHash));
        connect(job.get(), &NetworkJob::jobFailed, this,
                [this, transfers](const NetworkJob::Failure &failure) {
                    onDownloadBlobFailed(transfers, failure);
                });
        Node *node = child.get();
        connect(job.get(), &Task::finished, this, [this, transfers, node, path, target, tempPath] {
            node->hash(Location::Final)
                .setStamp(FileSystem::instance().lastModified(tempPath).toMSecsSinceEpoch());
            onDownloadBlobFinished(transfers, {path, target, tempPath});
        });
        connect(job.get(), &NetworkJob::blobFailedIntegrityCheck, this,
                [this](NetworkJob::ErrorCode code, const entry::file::Path &failed,
                       const QString &message) {
                    logReport(
                        {SyncReport::ErrorType::DownloadVerificationFailure, failed,
                         QString::fromStdString(fmt::format("error:{} msg:{}", code, message)),
                         nowMs()});
                });
        connect(job.get(), &DownloadBlobJob::rangeRequestAttempted, this,
                [this, path](const DownloadBlobJob::RangeRequestAttempt &attempt) {
                    logReport({SyncReport::InfoType::RangeRequestAttempted, path,
                               QString::fromStdString(attempt.toString()), nowMs()});
                });
        m_networkWorker.enqueue(job);
        transfers->addDownload(job);
    }
}

std::shared_ptr<DownloadBlobJob>
TransfersAndRemovalAction::makeDownloadJob(const NodeHash &final, const entry::file::Path &path,
                                           const QString &tempPath)
{
    if (std::shared_ptr<RunContent> content = m_context->runContent())
        return m_networkWorker.makeJob<SharedBlobDownloadJob>(
            m_jobContext, final.toHex(), path, static_cast<std::uint64_t>(final.size()), tempPath,
            std::move(content));
    return m_networkWorker.makeJob<DownloadBlobJob>(
        m_jobContext, final.toHex(), path, static_cast<std::uint64_t>(final.size()), tempPath);
}

void TransfersAndRemovalAction::onUploadJobFinished(const Transfers &transfers)
{
    m_unansweredFailure = false;
    m_transferEnded = true;
    LOG_DEBUG(lcSynchronizer, " - upload job completed: {}", transfers->entryId());
    transfers->clearUploadJob();
    maybeTransfersFinished(transfers);
}

bool TransfersAndRemovalAction::setAside(const NetworkJob::Failure &failure)
{
    // Only while the cloud answers the batch's other transfers: when the way to it is gone,
    // every transfer fails so, and the sync ends at the second such failure with no transfer
    // ended well in between, as it ended at the first before (which may just have come before
    // the others' answers).
    if (isDone() || failure.code != NetworkJob::ErrorCode::RequestNetworkError
        || failure.domainError != 0 || !m_client.networkAvailable() || m_unansweredFailure)
        return false;
    const entry::Id id = failure.path.entryId();
    if (!m_transferJobs.contains(id) || !m_lockedEntries.isLocked(id))
        return false;
    LOG_WARNING(lcSynchronizer,
                "A transfer of {} failed while the cloud takes the others: the document waits for "
                "the next sync, the batch goes on",
                id);
    m_unansweredFailure = true;
    m_setAsideAny = true;
    // The cloud answers: not a want of connection, as the window would say for a network error.
    m_context->setAside(Status::CommunicationError,
                        fmt::format("A transfer of {} failed without an answer", id));
    // Rolled back as the cloud has it, its other transfers stopped; the step may end here.
    releaseEntryLock(id);
    return true;
}

bool TransfersAndRemovalAction::setAsideForRoom(const NetworkJob::Failure &failure)
{
    if (isDone() || failure.code != NetworkJob::ErrorCode::DiskFull)
        return false;
    const entry::Id id = failure.path.entryId();
    if (!m_transferJobs.contains(id) || !m_lockedEntries.isLocked(id))
        return false;
    // The document stays as it is here, and comes down with a later sync once there is room;
    // the downloads of the others go on, as far as the disk takes them.
    LOG_WARNING(lcSynchronizer, "The disk has no room for {}: it waits for the next sync", id);
    m_context->setAside(Status::DiskFull, detailsText(failure.details).toStdString());
    releaseEntryLock(id);
    return true;
}

void TransfersAndRemovalAction::onUploadJobFailed(const NetworkJob::Failure &failure,
                                                  const std::weak_ptr<TransfersForEntry> &transfers)
{
    if (setAside(failure))
        return;
    if (!isDone())
        onNetworkJobFailed(failure);
    const Transfers set = transfers.lock();
    if (!set)
        return;
    set->clearUploadJob();
    // A document whose failure did not roll it back (one the batch does not hold, or one
    // whose failure ended the whole step) keeps a set that will never complete and would keep
    // the step waiting: it is rolled back here, so that it stays as the cloud has it.
    const auto registered = m_transferJobs.constFind(set->entryId());
    if (registered == m_transferJobs.cend() || registered.value() != set)
        return;
    if (EntryNode *entry = root().findEntry(set->entryId()))
        rollbackEntry(root(), *entry);
}

void TransfersAndRemovalAction::onDownloadBlobFinished(const Transfers &transfers,
                                                       TransfersForEntry::FinishedDownload download)
{
    m_unansweredFailure = false;
    m_transferEnded = true;
    LOG_DEBUG(lcSynchronizer, " - download completed: {} {}", download.target,
              transfers->isAborted() ? " - aborted!" : "");
    transfers->addFinishedDownload(std::move(download));
    maybeTransfersFinished(transfers);
}

void TransfersAndRemovalAction::onDownloadBlobFailed(const Transfers &transfers,
                                                     const NetworkJob::Failure &failure)
{
    LOG_DEBUG(lcSynchronizer, " - onDownloadBlobFailed: {}", failure.toString());
    if (setAsideForRoom(failure))
        return;
    if (!registerFileForReupload(transfers, failure)) {
        if (setAside(failure))
            return;
        if (!isDone())
            onNetworkJobFailed(failure);
        return;
    }
    LOG_WARNING(lcSynchronizer, "Failure {} triggers forced re-upload for EntryNode {}",
                failure.toString(), transfers->entryId());
    maybeTransfersFinished(transfers);
}

bool TransfersAndRemovalAction::registerFileForReupload(const Transfers &transfers,
                                                        const NetworkJob::Failure &failure)
{
    const bool lost
        = (failure.code == NetworkJob::ErrorCode::DownloadError && failure.domainError == 404)
        || failure.code == NetworkJob::ErrorCode::HashMismatchError;
    if (!lost)
        return false;
    EntryNode *entry = root().findEntry(transfers->entryId());
    if (!entry) {
        LOG_WARNING(lcSynchronizer, "Entry {} disappeared with ongoing transfers",
                    transfers->entryId());
        return false;
    }
    Node *child = entry->findChild(failure.path.toByteArrayView());
    if (!child) {
        LOG_WARNING(lcSynchronizer, "File {} for entry {} is not present locally", failure.path,
                    transfers->entryId());
        return false;
    }
    if (child->hash(Location::Local).isEmpty()) {
        LOG_WARNING(lcSynchronizer,
                    "No suitable local equivalent for file {} exists (localHash is empty)",
                    failure.path);
        return false;
    }
    const bool exists
        = FileSystem::instance().exists(entry::file::absolutePath(m_basePath, failure.path));
    if (child->hash(Location::Previous).isEmpty() || !exists) {
        LOG_WARNING(lcSynchronizer,
                    "No suitable local equivalent for file {} exists (prevHash={}, exists={})",
                    failure.path, child->hash(Location::Previous), exists);
        return false;
    }
    if (!transfers->scheduleReupload(*child))
        return false;
    LOG_INFO(lcSynchronizer,
             "File {} queued from download to force upload. Resuming transfers for {}",
             failure.path, transfers->entryId());
    return true;
}

bool TransfersAndRemovalAction::maybeReuploadBlobs(const Transfers &transfers)
{
    PESTD_ASSERT(transfers->isFinished(), "transfers->isFinished()");
    if (transfers->reuploads().isEmpty())
        return false;
    EntryNode *entry = root().findEntry(transfers->entryId());
    if (!entry)
        return false;
    for (const QByteArray &path : transfers->reuploads()) {
        Node *child = entry->findChild(path);
        if (!child)
            return false;
        child->hash(Location::Final) = child->hash(Location::Local);
        child->unmark(Marker::ForDownload);
        child->mark(Marker::ForUpload);
        LOG_INFO(lcSynchronizer,
                 "Converting file (path={}) download to upload: final={}, markers={} (server={})",
                 path, child->hash(Location::Final), toReadable(child->markers()),
                 child->hash(Location::Server));
    }
    entry->mark(Marker::ForUpload);
    recomputeFinal(*entry);
    root().mark(Marker::ForUpload | Marker::Rehash);
    addUploadOrServerRemoveToTransfer(*entry, transfers);
    transfers->clearReuploads();
    return true;
}

bool TransfersAndRemovalAction::schemaAdjustmentNecessary(const Transfers &transfers)
{
    EntryNode &entry = root().getEntry(
        transfers->entryId(),
        pestd::source_location {__FILE__, "schemaAdjustmentNecessary", __LINE__, 0});
    if (!entry.isMarked(Marker::ForceSchemaUpload))
        return false;
    LOG_INFO(lcSynchronizer, "Forcing doc schema re-upload for {}", entry.id());
    const NodeHash before = entry.hash(Location::Final);
    recomputeFinal(entry);
    LOG_INFO(lcSynchronizer, "Entry {}: schema hash changed from {} to {}", entry.id(), before,
             entry.hash(Location::Final));
    auto job = createUploadSchemaJob(entry, transfers);
    m_networkWorker.enqueue(job);
    transfers->setUploadJobWithChildren(job);
    return true;
}

void TransfersAndRemovalAction::maybeTransfersFinished(const Transfers &transfers)
{
    if (transfers->isAborted() || !transfers->isFinished()
        || m_storing.contains(transfers->entryId()))
        return;
    if (maybeReuploadBlobs(transfers)) {
        LOG_INFO(lcSynchronizer, "Some downloads were converted to uploads for {}",
                 transfers->entryId());
        return;
    }
    if (schemaAdjustmentNecessary(transfers))
        return;
    LOG_DEBUG(lcSynchronizer, " - transfers completed: {}", transfers->entryId());
    PESTD_ASSERT(m_transferJobs.contains(transfers->entryId()),
                 "m_transferJobs.contains(transfers->entryId())");
    EntryNode *entry = root().findEntry(transfers->entryId());
    PESTD_ASSERT(entry, "entryNode");
    entry->unmark(Marker::ForceSchemaUpload, true);

    FinishedDocumentsWriter::Document document {entry->id(), {}, {}, {}, {}};
    for (const auto &download : transfers->finishedDownloads())
        document.downloads.push_back(
            {download.tempPath, entry::file::absolutePath(m_basePath, download.target)});
    // Only a copy that is byte for byte the cloud's version can serve as the common ancestor of
    // a later conflict; a conflicting download has not been merged yet. One this batch uploads
    // is the cloud's only once the cloud takes the root: the save step keeps it then.
    const Node *metadata = entry->findChild(QByteArray(entry->path() + ".metadata"));
    if (metadata && !metadata->isMarked(Marker::Conflict)
        && !metadata->hash(Location::Final).isEmpty()
        && metadata->hash(Location::Final).bytes() == metadata->hash(Location::Server).bytes()) {
        document.metadataPath = entry::Files(m_basePath, entry->id()).metadataPath();
        document.syncedPath = entry::file::syncedMetadataPath(m_basePath, entry->id());
        document.metadataHash = metadata->hash(Location::Final).toByteArray();
    }
    if (document.downloads.empty() && document.metadataPath.isEmpty()) {
        m_transferJobs.remove(transfers->entryId());
        finishTransferredEntry(*entry, {});
        maybeAllTransfersFinished();
        return;
    }
    if (const std::shared_ptr<RunContent> content = m_context->runContent()) {
        for (const FinishedDocumentsWriter::Download &download : document.downloads)
            content->noteMoving(download.temporary, download.target);
    }
    m_storing.insert(entry->id());
    m_writer->store(std::move(document));
}

void TransfersAndRemovalAction::onDocumentStored(const FinishedDocumentsWriter::Result &result)
{
    const entry::Id &id = result.document.id;
    const bool awaited = m_storing.remove(id);
    const std::vector<FinishedDocumentsWriter::Download> &downloads = result.document.downloads;
    // The files moved whatever became of the document since: they hold their blobs now. Without
    // the enumeration lock nothing moved.
    if (const std::shared_ptr<RunContent> content = m_context->runContent()) {
        for (std::size_t i = 0; i < result.moved.size(); ++i) {
            if (result.moved[i])
                content->noteMoved(downloads[i].temporary, downloads[i].target);
        }
    }
    const auto found = m_transferJobs.constFind(id);
    if (!awaited || found == m_transferJobs.cend() || found.value()->isAborted()) {
        LOG_DEBUG(lcSynchronizer, "Stored {} after its transfers were dropped", id);
        return;
    }
    const Transfers transfers = found.value();
    EntryNode *entry = root().findEntry(id);
    PESTD_ASSERT(entry, "entryNode");
    if (result.unlocked) {
        LOG_WARNING(lcSynchronizer, "Unable to get library enumeration lock. Failing sync");
        failOnce(Status::DiskError, tr("Unable to read library").toStdString());
        return;
    }
    entry::file::Paths updated;
    bool moveFailed = false;
    std::size_t index = 0;
    for (const auto &download : transfers->finishedDownloads()) {
        updated.push_back(download.target);
        if (download.path != download.target)
            updated.push_back(download.path);
        if (!result.moved[index++]) {
            logReport(
                {SyncReport::ErrorType::UnableToMoveInPlace, download.target, QString(), nowMs()});
            moveFailed = true;
        }
    }
    if (moveFailed) {
        // The files already moved stay; rolling the document back releases it and keeps its
        // server hashes as its final ones, so the next batch compares it afresh and fetches
        // what did not arrive.
        m_transferJobs.remove(id);
        rollbackEntry(root(), *entry);
        failOnce(Status::DiskError, "Unable to store downloaded file");
        return;
    }
    for (const QString &directory : result.unflushedFolders) {
        LOG_CRITICAL(lcSynchronizer, "Failed syncing file system path {}", directory);
        logReport({SyncReport::ErrorType::UnableToSyncFs, entry::file::Path(),
                   directory.mid(m_basePath.size()), nowMs()});
    }
    if (!result.unflushedFolders.empty()) {
        failOnce(Status::DiskError, "Failed syncing file system");
        return;
    }
    if (transfers->hasFinishedDownloads())
        entry->setMissingFinalStamps(m_batchStartTime);
    m_transferJobs.remove(id);
    finishTransferredEntry(*entry, std::move(updated));
    maybeAllTransfersFinished();
}

void TransfersAndRemovalAction::finishTransferredEntry(EntryNode &entry,
                                                       entry::file::Paths updatedPaths)
{
    const entry::Id id = entry.id();
    LOG_DEBUG(lcSynchronizer, "finish transferred entry: {} {}", id, updatedPaths.size());
    if (entry.hash(Location::Final) != entry.hash(Location::Server))
        m_publishes = true;
    // Counted here, not when its transfers end: those of a document that failed end too, and
    // it is tried again.
    if (m_documentProgress)
        m_documentProgress->onDocumentFinished(id);
    ExecuteRequest &request = m_context->request();
    if (request.toUnarchive.erase(id) > 0) {
        removeArchiveMarkers(entry::Files(m_basePath, id), entry);
        updatedPaths.push_back(id + u".metadata");
        LOG_WARNING(lcSynchronizer, "re-downloaded: {}", id);
    } else if (request.toArchive.erase(id) > 0) {
        m_context->archivedEntries()[id] = std::move(updatedPaths);
        return;
    }
    m_lockedEntries.unlock(id);
    if (m_pendingRequest && m_pendingRequest->toArchive.contains(id)) {
        LOG_INFO(lcSynchronizer,
                 "Skipping document finished since we have pending archive request:{}", id);
        return;
    }
    Q_EMIT documentFinished(id, updatedPaths, {});
}

void TransfersAndRemovalAction::maybeAllTransfersFinished()
{
    if (!m_transferJobs.isEmpty())
        return;
    if (m_setAsideAny && !m_transferEnded) {
        LOG_DEBUG(lcSynchronizer, " - all transfers completed!");
        // Not one answer came: the cloud may be gone, as the sync says then.
        failOnce(Status::NetworkError, {});
        return;
    }
    // The jobs of documents given up in this step may still be queued behind a paused host
    // or be ending: the next step starts with the worker empty, and none of them may reach
    // the cloud after the root that leaves them out. Each one's end is waited for.
    if (m_networkWorker.isRunningTasks() || !m_networkWorker.pendingTasks().empty()) {
        if (!m_awaitingWorker) {
            LOG_DEBUG(lcSynchronizer, " - waiting for {} aborted job(s) to end",
                      m_networkWorker.runningTasks().size()
                          + m_networkWorker.pendingTasks().size());
            m_awaitingWorker
                = connect(&m_networkWorker, &TaskTracker::isRunningTasksChanged, this, [this] {
                      if (!isDone())
                          maybeAllTransfersFinished();
                  });
        }
        return;
    }
    disconnect(m_awaitingWorker);
    LOG_DEBUG(lcSynchronizer, " - all transfers completed!");
    succeedOnce();
}

void TransfersAndRemovalAction::maybeLeaveLongTransfers()
{
    if (isDone() || m_transferJobs.isEmpty() || !m_storing.isEmpty())
        return;
    if (!m_publishes && (!m_pendingRequest || m_pendingRequest->isEmpty()))
        return;
    // Every set left waits for blob transfers only, at least one of them long under way: its
    // uploads once its downloads are done, or its downloads alone. The running uploads go
    // on, and so do the downloads that fetch their bytes themselves; the rest start again
    // with the next batch, whose downloads wait for the carried ones.
    struct Left
    {
        entry::Id id;
        std::vector<std::shared_ptr<UploadBlobJob>> uploads;
        std::vector<std::shared_ptr<DownloadBlobJob>> downloads;
    };
    std::vector<Left> left;
    for (const Transfers &transfers : std::as_const(m_transferJobs)) {
        if (transfers->isAborted() || !m_lockedEntries.isLocked(transfers->entryId()))
            return;
        Left set {transfers->entryId(), {}, {}};
        bool long_ = false;
        const auto underWay = [&](const Task &job) {
            const auto since = m_networkWorker.underWayFor(job);
            long_ = long_ || (since && *since >= kLongTransfer);
            return since.has_value();
        };
        if (const std::shared_ptr<NetworkJob> &upload = transfers->uploadJob()) {
            const auto *schema = qobject_cast<const UploadSchemaJob *>(upload.get());
            if (!schema || transfers->downloads().size() != transfers->finishedDownloads().size())
                return;
            for (const auto &child : schema->childJobs()) {
                if (underWay(*child))
                    set.uploads.push_back(child);
            }
        } else {
            for (const auto &download : transfers->downloads()) {
                if (!underWay(*download))
                    continue;
                const auto *shared = qobject_cast<const SharedBlobDownloadJob *>(download.get());
                // Only a download of the sync's content can be joined by a later batch's.
                if (!shared)
                    return;
                if (shared->fetches())
                    set.downloads.push_back(download);
            }
        }
        if (!long_)
            return;
        left.push_back(std::move(set));
    }
    // The next batch takes this one's documents again, these among them.
    Q_EMIT requestSync();
    for (Left &set : left) {
        const Transfers transfers = m_transferJobs.value(set.id);
        LOG_INFO(lcSynchronizer,
                 "{} waits for the next batch, its {} going on: the batch's other documents "
                 "are done",
                 set.id, set.downloads.empty() ? "upload" : "download");
        if (auto *schema = qobject_cast<UploadSchemaJob *>(transfers->uploadJob().get())) {
            for (const QByteArray &hash : schema->deliveredChildren())
                m_context->keepDelivered(hash);
            for (const std::shared_ptr<UploadBlobJob> &job : set.uploads) {
                schema->letChildGo(*job);
                m_networkWorker.handOverTransfer(job);
                m_context->carryUpload(job);
            }
        }
        for (const std::shared_ptr<DownloadBlobJob> &job : set.downloads) {
            QObject::disconnect(job.get(), nullptr, this, nullptr);
            transfers->letDownloadGo(*job);
            m_networkWorker.handOverTransfer(job);
            m_context->carryDownload(job);
        }
        // Rolled back as the cloud has it: the root this batch publishes does not name what
        // is not up yet, nor takes what is not down yet. Its other transfers stop; the step
        // may end here.
        releaseEntryLock(set.id);
    }
}

bool TransfersAndRemovalAction::abortTransfers(const entry::Id &id)
{
    const auto found = m_transferJobs.find(id);
    if (found == m_transferJobs.end())
        return false;
    LOG_WARNING(lcSynchronizer, " -> transfers are running for {}, need to kill them...", id);
    const Transfers transfers = found.value();
    m_transferJobs.erase(found);
    // Files being moved into place now are in place when the document is released.
    if (m_storing.remove(id))
        m_writer->withdraw(id);
    transfers->abort();
    return true;
}

void TransfersAndRemovalAction::abortEntry(EntryNode &entry)
{
    // After the step's failure nothing is left to finish.
    if (abortTransfers(entry.id()) && !isDone())
        maybeAllTransfersFinished();
}

void TransfersAndRemovalAction::onAbort()
{
    m_writer->withdrawAll();
    m_storing.clear();
    for (const auto &transfers : std::as_const(m_transferJobs))
        transfers->abort();
}

} // namespace qzsync
