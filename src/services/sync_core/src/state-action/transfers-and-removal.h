#pragma once

// The sync1_5 transfers step: per document, the local removals, then one transfer set with a
// schema upload that waits for the document's blob uploads and one download per file; when a
// set is done its downloads are moved into place under the library enumeration lock and
// flushed, off this thread with those of the other documents that ended meanwhile, and once
// they are on the disk the document is announced. The step ends once no set is left.

#include "state-action/finished-documents-writer.h"
#include "state-action/network-action.h"
#include "sync_core/node-hash.h"
#include "transfersforentry.h"

#include <QHash>
#include <QSet>
#include <QTimer>

#include <memory>

namespace qzsync {

class EntryNode;
class Node;

class TransfersAndRemovalAction : public NetworkAction
{
    Q_OBJECT
public:
    TransfersAndRemovalAction(const StateActionArgs &args, NetworkPair network,
                              JobContext jobContext, qint64 batchStartTime,
                              const ExecuteRequest *pendingRequest);
    ~TransfersAndRemovalAction() override;

    State state() const override;
    void execute() override;
    void addTransfersForEntry(EntryNode &entry);
    bool abortTransfers(const entry::Id &id);
    const QHash<entry::Id, std::shared_ptr<TransfersForEntry>> &transferJobs() const
    {
        return m_transferJobs;
    }

protected:
    using Transfers = std::shared_ptr<TransfersForEntry>;

    void abortEntry(EntryNode &entry) override;
    void onAbort() override;

    // What each protocol does differently: the job that carries a document's uploads and
    // server removals, the download of one file, whether a lost download becomes an upload
    // and whether a finished set still needs its schema sent again.
    virtual void addUploadOrServerRemoveToTransfer(EntryNode &entry, const Transfers &transfers);
    virtual std::shared_ptr<DownloadBlobJob>
    makeDownloadJob(const NodeHash &final, const entry::file::Path &path, const QString &tempPath);
    virtual bool registerFileForReupload(const Transfers &transfers,
                                         const NetworkJob::Failure &failure);
    virtual bool schemaAdjustmentNecessary(const Transfers &transfers);

    // A transfer that failed at the network level, with no answer, while the cloud answered
    // another transfer of the batch: the failing document waits for the next sync instead of
    // holding back the others. True when it was set aside so.
    bool setAside(const NetworkJob::Failure &failure);
    // A download the disk had no room for: its document is rolled back and the sync ends
    // with DiskFull once the others are done; false for any other failure.
    bool setAsideForRoom(const NetworkJob::Failure &failure);
    void onUploadJobFinished(const Transfers &transfers);
    void onUploadJobFailed(const NetworkJob::Failure &failure,
                           const std::weak_ptr<TransfersForEntry> &transfers);
    RootNode &root();

private:
    void updateDocumentCount();
    // The library's files, by their local hash, as sources of the blobs this sync downloads.
    void noteLocalContent();
    std::shared_ptr<class UploadSchemaJob> createUploadSchemaJob(EntryNode &entry,
                                                                 const Transfers &transfers);
    void addDownloadToTransfer(EntryNode &entry, const Transfers &transfers);
    void onDownloadBlobFinished(const Transfers &transfers,
                                TransfersForEntry::FinishedDownload download);
    void onDownloadBlobFailed(const Transfers &transfers, const NetworkJob::Failure &failure);
    bool maybeReuploadBlobs(const Transfers &transfers);
    void maybeTransfersFinished(const Transfers &transfers);
    void onDocumentStored(const FinishedDocumentsWriter::Result &result);
    void finishTransferredEntry(EntryNode &entry, entry::file::Paths updatedPaths);
    void maybeAllTransfersFinished();
    // Once every other document of the batch is done and something waits for a batch's end
    // (a change this batch made, or a sync asked for since), the documents whose upload or
    // download has been on its way for long are left to the next batch: their transfers go
    // on after this one, and it ends and publishes the others.
    void maybeLeaveLongTransfers();
    void recomputeFinal(EntryNode &entry);
    bool metadataFileIsDocument(const QString &path) const;
    // A step reports one outcome: a late success or failure is logged and dropped.
    void succeedOnce();
    void failOnce(Status status, const std::string &message);

    qint64 m_batchStartTime;
    const ExecuteRequest *m_pendingRequest;
    QHash<entry::Id, Transfers> m_transferJobs;
    // Documents whose finished set is being stored: their sets stay until the disk is done.
    QSet<entry::Id> m_storing;
    // A document was set aside, and no transfer ended well since: the cloud may be gone.
    bool m_unansweredFailure = false;
    bool m_setAsideAny = false;
    // A transfer of the batch ended well: the cloud answered.
    bool m_transferEnded = false;
    // A document done in this batch changes what the cloud's root names.
    bool m_publishes = false;
    QTimer m_longTransferCheck;
    // The step waits for the worker to let go of the aborted jobs before it ends.
    QMetaObject::Connection m_awaitingWorker;
    // Last: it is gone, and nothing of it runs any more, before the rest of the action goes.
    std::unique_ptr<FinishedDocumentsWriter> m_writer;
};

} // namespace qzsync
