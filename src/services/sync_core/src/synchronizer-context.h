/*
 * Gives the step actions access to the engine through the SyncContext interface, so that an action
 * never handles the engine's members directly. The object holds no data of its own beyond a
 * pointer to the engine; what one action stores here is what the next one reads. Trees, carried
 * transfers and the result set aside stay in the engine, whose cleanup() and endSync() use them
 * once the actions are done.
 */
#pragma once

// The engine's side of the sync context: every slot reads or changes the engine itself.

#include "sync_core/synchronizer.h"

#include "kept-tree.h"

namespace qzsync {

class Synchronizer::StateActionData : public SyncContext
{
public:
    // The pointer is not owned, and the engine must outlive this object.
    explicit StateActionData(Synchronizer *engine) : m_engine(engine) { }

    StateTree &tree() override { return m_engine->m_tree; }
    const StateTree &tree() const override { return m_engine->m_tree; }
    void setLoadedTree(StateTree tree) override
    {
        // The metadata is copied before the tree is moved from. It keeps the values as loaded,
        // which the sync report sets beside those the batch ends with.
        m_engine->m_loadedMetadata = tree.metadata;
        m_engine->m_tree = std::move(tree);
    }
    ExecuteRequest &request() override { return m_engine->m_request; }
    ProtocolFlag protocolFlag() const override
    {
        return static_cast<ProtocolFlag>(m_engine->m_protocolFlag);
    }
    bool hasMissingHashes() const override { return m_engine->m_hasMissingHashes; }
    void setHasMissingHashes(bool missing) override { m_engine->m_hasMissingHashes = missing; }
    std::optional<qint64> availableDiskSpace() const override
    {
        return m_engine->m_availableDiskSpace;
    }
    // Blocked counts as full as well, not only Full.
    bool isDiskFull() const override { return m_engine->m_diskState != DiskState::Normal; }
    ArchivedEntries &archivedEntries() override { return m_engine->m_archivedEntries; }
    void coverWholeLibrary() override
    {
        // The four changes belong together: a request that kept its entry list, or a locker still
        // limited to it, would contradict a sync of the whole library.
        m_engine->m_minimalSync = false;
        m_engine->m_request.toSync.clear();
        m_engine->m_request.wholeLibrary = true;
        m_engine->m_entryLocker.coverWholeLibrary();
    }
    Settings settings() const override { return m_engine->m_settings; }
    void setSettings(const Settings &settings) override { m_engine->setSettings(settings); }
    std::shared_ptr<RunContent> runContent() override { return m_engine->m_runContent; }
    void setAside(Status status, const std::string &message) override
    {
        // The highest status wins, and among equals the first keeps its message. endSync() reports
        // it only if the sync had no failure of its own.
        if (!m_engine->m_setAside || status > m_engine->m_setAside->first)
            m_engine->m_setAside = std::make_pair(status, message);
    }
    bool carriesUploads() const override { return true; }
    void carryUpload(const std::shared_ptr<NetworkJob> &job) override
    {
        m_engine->m_carriedTransfers->carry(job);
    }
    void carryDownload(const std::shared_ptr<DownloadBlobJob> &job) override
    {
        m_engine->m_carriedTransfers->carryDownload(job);
    }
    void keepDelivered(const QByteArray &hexName) override
    {
        m_engine->m_carriedTransfers->keepDelivered(hexName);
    }
    void treeSaved(const QString &path, const SavedTreeFile &file) override
    {
        // A path that is not empty tells cleanup() to hand the tree to the kept tree, together
        // with this file's details.
        m_engine->m_savedTreePath = path;
        m_engine->m_savedTreeFile = file;
    }
    const SavedTreeFile *keptTreeFile() const override { return m_engine->m_keptTree->basis(); }
    std::optional<StateTree> takeKeptTree(const QString &path, const QString &userId) override
    {
        return m_engine->m_keptTree->take(path, userId);
    }
    RootNode::Entries takeSpareEntries() override { return m_engine->m_keptTree->takeSpares(); }
    WaitingEntries takeWaitingEntries() override { return m_engine->m_keptTree->takeWaiting(); }

private:
    Synchronizer *m_engine;
};

} // namespace qzsync
