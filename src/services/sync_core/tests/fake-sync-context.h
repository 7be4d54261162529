#pragma once

// The engine's side of a running batch for steps tested without the engine.

#include "sync_core/sync-context.h"

#include <memory>
#include <optional>
#include <utility>

namespace synctest {

class FakeSyncContext : public qzsync::SyncContext
{
public:
    qzsync::StateTree &tree() override { return m_tree; }
    const qzsync::StateTree &tree() const override { return m_tree; }
    void setLoadedTree(qzsync::StateTree tree) override
    {
        m_loadedMetadata = tree.metadata;
        m_tree = std::move(tree);
        ++loadedTrees;
    }
    qzsync::ExecuteRequest &request() override { return m_request; }
    qzsync::ProtocolFlag protocolFlag() const override { return flag; }
    bool hasMissingHashes() const override { return missingHashes; }
    void setHasMissingHashes(bool missing) override { missingHashes = missing; }
    std::optional<qint64> availableDiskSpace() const override { return diskSpace; }
    bool isDiskFull() const override { return diskFull; }
    qzsync::ArchivedEntries &archivedEntries() override { return m_archived; }
    void coverWholeLibrary() override
    {
        m_request.toSync.clear();
        m_request.wholeLibrary = true;
    }
    qzsync::Settings settings() const override { return m_settings; }
    void setSettings(const qzsync::Settings &settings) override { m_settings = settings; }
    std::shared_ptr<qzsync::RunContent> runContent() override { return content; }
    qzsync::RootNode::Entries takeSpareEntries() override { return std::exchange(spares, {}); }
    const qzsync::SavedTreeFile *keptTreeFile() const override
    {
        return keptFile ? &*keptFile : nullptr;
    }

    qzsync::ProtocolFlag flag = qzsync::ProtocolFlag::Full;
    bool missingHashes = false;
    std::optional<qint64> diskSpace;
    bool diskFull = false;
    int loadedTrees = 0;
    // None unless a test gives the step what the sync already holds.
    std::shared_ptr<qzsync::RunContent> content;
    // What an earlier batch's tree left out, offered to the step once.
    qzsync::RootNode::Entries spares;
    // The file a save may append to, when a test gives one.
    std::optional<qzsync::SavedTreeFile> keptFile;
    qzsync::StateTree m_tree;
    qzsync::TreeMetadata m_loadedMetadata;
    qzsync::ExecuteRequest m_request;
    qzsync::ArchivedEntries m_archived;
    qzsync::Settings m_settings;
};

} // namespace synctest
