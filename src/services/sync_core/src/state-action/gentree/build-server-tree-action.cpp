#include "state-action/gentree/build-server-tree-action.h"

#include "hash-helper.h"
#include "job/gentree/get-entries-job.h"
#include "sync-helpers.h"
#include "sync-log.h"
#include "sync_core/entry-node.h"
#include "sync_core/job/gentree/get-files-job.h"
#include "sync_core/root-node.h"

namespace qzsync::gentree {
namespace {

// The generation of a record does not enter its hash.
template<typename Record>
NodeHash serverHash(const Record &record)
{
    return NodeHash(record.hash ? record.hash->toByteArray() : QByteArray(), record.sizeBytes, 0);
}

} // namespace

void BuildServerTreeAction::execute()
{
    // From generation 0: the cloud lists every entry, whatever this device saw before.
    auto job = m_networkWorker.makeJob<GetEntriesJob>(jobContext(), 0);
    connect(job.get(), &GetEntriesJob::downloaded, this,
            &BuildServerTreeAction::handleGetEntriesResult);
    connect(job.get(), &NetworkJob::jobFailed, this,
            [this](const NetworkJob::Failure &failure) { onListingFailed(failure, nullptr); });
    m_networkWorker.enqueue(job);
}

void BuildServerTreeAction::handleGetEntriesResult(const Library &library,
                                                   const std::vector<Entry> &entries,
                                                   std::optional<std::int64_t>)
{
    m_libraryGeneration = library.generation;
    if (entries.empty()) {
        LOG_INFO(lcSynchronizer, "No new entries found on server from generation {}",
                 library.generation);
        listingFinished();
        return;
    }
    RootNode &root = m_context->tree().root;
    for (const Entry &record : entries) {
        EntryNode &entry = root.getOrCreateEntry(entry::Id(QByteArrayView(record.id)));
        entry.hash(Location::Server) = serverHash(record);
        entry.setServerGeneration(record.generation);
        requestFiles(entry);
    }
}

void BuildServerTreeAction::requestFiles(EntryNode &entry)
{
    auto job = m_networkWorker.makeJob<GetFilesJob>(jobContext(), 0, entry.id());
    EntryNode *node = &entry;
    connect(job.get(), &GetFilesJob::downloaded, this,
            [this, node](const Library &library, const Entry &record,
                         std::optional<qint64> lastPurgeGeneration) {
                handleGetFilesResult(*node, library, record, lastPurgeGeneration);
            });
    connect(job.get(), &NetworkJob::jobFailed, this,
            [this, node](const NetworkJob::Failure &failure) { onListingFailed(failure, node); });
    // Entered before the job is queued: answers come from the event loop, so the set is
    // empty only once every listed entry has been answered.
    m_pendingFileRequests.insert(entry.path());
    m_networkWorker.enqueue(job);
}

void BuildServerTreeAction::handleGetFilesResult(EntryNode &entry, const Library &,
                                                 const Entry &record, std::optional<std::int64_t>)
{
    entry.hash(Location::Server) = serverHash(record);
    const entry::Id id = entry.id();
    // A path names the file a download is stored under and a removal deletes: one that
    // leaves the document refuses the whole listing, and the document sits the batch out.
    const auto unsafe
        = std::find_if(record.files.begin(), record.files.end(),
                       [&id](const File &file) { return !isSafeEntryFilePath(file.path, id); });
    if (unsafe != record.files.end()) {
        LOG_WARNING(lcSynchronizer, "Refusing listed path {:?} of entry {}",
                    unsafe->path.toStdString(), id);
        logReport({SyncReport::ErrorType::SchemaError, entry::file::Path(entry.path()),
                   QStringLiteral("unsafe file path"), nowMs()});
        rollbackEntry(m_context->tree().root, entry);
        filesDone(record.id);
        return;
    }
    for (const File &file : record.files)
        entry.getOrCreateChild(file.path).hash(Location::Server) = serverHash(file);
    filesDone(record.id);
}

void BuildServerTreeAction::onListingFailed(const NetworkJob::Failure &failure, EntryNode *entry)
{
    LOG_DEBUG(lcSynchronizer, " - listing failed: {}", failure.toString());
    onNetworkJobFailed(failure);
    if (isDone())
        return;
    if (!entry) {
        failSync(Status::CommunicationError,
                 fmt::format("Unable to list the library: {}", failure.domainError));
        return;
    }
    // A failure of this document alone (an inactive one): it sits the batch out as loaded,
    // and keeps what the failure marked on it.
    const Markers kept = entry->markers() & markerBits(Marker::Inactive);
    rollbackEntry(m_context->tree().root, *entry);
    entry->mark(kept);
    filesDone(entry->path());
}

void BuildServerTreeAction::filesDone(const QByteArray &id)
{
    m_pendingFileRequests.erase(id);
    if (m_pendingFileRequests.empty() && !isDone())
        listingFinished();
}

void BuildServerTreeAction::listingFinished()
{
    // The protocol has no root hash of its own: the library's is the sum of its entries', as
    // the local side's is, so that an unchanged library ends the batch at the resolution.
    // The listing's generation is what the tree was built from; without one the batch's tree
    // would never be saved, and the next sync would take every deletion for a new document.
    StateTree &tree = m_context->tree();
    tree.root.hash(Location::Server) = computeParentHash(
        tree.root, Location::Server, SyncMode::GenTree, m_context->settings().schemaVersion);
    tree.metadata.generation = m_libraryGeneration;
    finishAndContinue();
}

} // namespace qzsync::gentree
