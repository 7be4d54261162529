#pragma once

// What a state action may reach of the engine's data of the running batch. The engine
// implements it over itself.

#include "sync_core/download-estimate.h"
#include "sync_core/execute-request.h"
#include "sync_core/protocol-flag.h"
#include "sync_core/state-tree.h"
#include "sync_core/sync-values.h"

#include "entryfile/entry-id.h"
#include "entryfile/path.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

namespace qzsync {

using ArchivedEntries = std::unordered_map<entry::Id, entry::file::Paths>;

class DownloadBlobJob;
class NetworkJob;
class RunContent;

class SyncContext
{
public:
    virtual ~SyncContext() = default;

    virtual StateTree &tree() = 0;
    virtual const StateTree &tree() const = 0;
    // Keeps a copy of the tree's metadata as the loaded one, for the report.
    virtual void setLoadedTree(StateTree tree) = 0;
    virtual ExecuteRequest &request() = 0;
    virtual ProtocolFlag protocolFlag() const = 0;
    virtual bool hasMissingHashes() const = 0;
    virtual void setHasMissingHashes(bool missing) = 0;
    virtual std::optional<qint64> availableDiskSpace() const = 0;
    virtual bool isDiskFull() const = 0;
    virtual ArchivedEntries &archivedEntries() = 0;
    // The batch, asked for some documents only, takes every document of the library.
    virtual void coverWholeLibrary() = 0;
    virtual Settings settings() const = 0;
    // The engine accepts or refuses them.
    virtual void setSettings(const Settings &settings) = 0;
    // What the running sync fetched or read already; none where every request is sent.
    virtual std::shared_ptr<RunContent> runContent() { return nullptr; }
    // A document's transfer failed and the document was left as the cloud has it, while the
    // batch goes on with the others: the sync ends with this failure once they are published.
    virtual void setAside(Status status, const std::string &message)
    {
        (void)status;
        (void)message;
    }
    // Whether a running transfer may go on after the batch's end, handed over with
    // carryUpload or carryDownload.
    virtual bool carriesUploads() const { return false; }
    virtual void carryUpload(const std::shared_ptr<NetworkJob> &job) { (void)job; }
    // A running download of a blob, going on after the batch's end as well.
    virtual void carryDownload(const std::shared_ptr<DownloadBlobJob> &job) { (void)job; }
    // A blob that the batch uploaded for a document it leaves to a later batch: that batch's
    // sync need not send it again.
    virtual void keepDelivered(const QByteArray &hexName) { (void)hexName; }
    // The file at the path now holds the batch's tree as it is.
    virtual void treeSaved(const QString &path, const SavedTreeFile &file)
    {
        (void)path;
        (void)file;
    }
    // The file as the save that kept the batch's tree left it, when the batch started from
    // that tree (takeKeptTree): a save may then append what it changed.
    virtual const SavedTreeFile *keptTreeFile() const { return nullptr; }
    // The tree that an earlier batch saved to the file at the path, for the user, while the
    // file is still the one it wrote; none otherwise, and the file is read.
    virtual std::optional<StateTree> takeKeptTree(const QString &path, const QString &userId)
    {
        (void)path;
        (void)userId;
        return std::nullopt;
    }
    // Entry nodes of an earlier batch that its saved tree left out, sorted by path, for the
    // cloud's side of this batch's tree to reuse (each reset as new) where it names the same
    // entry; none when there are none.
    virtual RootNode::Entries takeSpareEntries() { return {}; }
    // The documents still to come that the kept tree's batch held out of its tree, as that
    // batch left them.
    virtual WaitingEntries takeWaitingEntries() { return {}; }

    // The candidates of the check of downloads as the batch's resolution left them, in the
    // order of the check; none when the resolution gave every node its decision and the check
    // reads them from the tree. Taken by the check that follows the resolution.
    void setResolvedEstimates(std::optional<DownloadEstimates> estimates)
    {
        m_resolvedEstimates = std::move(estimates);
    }
    std::optional<DownloadEstimates> takeResolvedEstimates()
    {
        return std::exchange(m_resolvedEstimates, std::nullopt);
    }

private:
    std::optional<DownloadEstimates> m_resolvedEstimates;
};

} // namespace qzsync
