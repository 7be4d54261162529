#pragma once

// The gentree transfers step: as the sync1_5 one, but a document's uploads and server
// removals of files travel in one entry session started from the entry's server generation,
// a document removed from the cloud is deleted at that generation, files come down by their
// hash, and a finished document is synced at the generation its session completed with.

#include "state-action/transfers-and-removal.h"

namespace qzsync::gentree {

class TransfersAndRemovalAction : public qzsync::TransfersAndRemovalAction
{
    Q_OBJECT
public:
    using qzsync::TransfersAndRemovalAction::TransfersAndRemovalAction;

    qzsync::State state() const override;
    void execute() override;

protected:
    void addUploadOrServerRemoveToTransfer(EntryNode &entry, const Transfers &transfers) override;
    std::shared_ptr<DownloadBlobJob> makeDownloadJob(const NodeHash &final,
                                                     const entry::file::Path &path,
                                                     const QString &tempPath) override;
    // A file the cloud lost is not uploaded again in this batch: the document fails and the
    // next batch compares it afresh.
    bool registerFileForReupload(const Transfers &, const NetworkJob::Failure &) override
    {
        return false;
    }
    bool schemaAdjustmentNecessary(const Transfers &) override { return false; }

private:
    void addEntrySessionToTransfer(EntryNode &entry, const Transfers &transfers);
    void addDeleteEntryToTransfer(EntryNode &entry, const Transfers &transfers);
    // The set's upload job ends it either way; the set is held weakly, so that one removed
    // meanwhile is not brought back.
    void connectUploadJob(const NetworkJob &job, const Transfers &transfers);
    void onDocumentFinished(const entry::Id &id);
};

} // namespace qzsync::gentree
