#pragma once

// Fills the Local side of the tree: the library is scanned and hashed by the local tree
// builder in slices of about 10 ms, each queuing the next, so the Sync Thread keeps serving
// lock releases and aborts meanwhile. Each document is locked before it is read; once
// finished, its archiving and file integrity are settled, and a document with nothing to
// transfer is released at once.

#include "sync_core/local-tree-builder.h"
#include "sync_core/state-action/state-action.h"

#include <memory>

namespace entry {
class Files;
}

namespace qzsync {

class BuildLocalTreeAction : public StateAction
{
    Q_OBJECT

public:
    static constexpr qint64 kLargePageFile = 0xA00000;
    static constexpr int kChunkMs = 10;

    using StateAction::StateAction;
    ~BuildLocalTreeAction() override;
    State state() const override { return sync1_5::State::BuildLocalTree; }
    void execute() override;
    virtual LocalTreeBuilder::Config builderConfig();

protected:
    void onEntryLockReleased(EntryNode &entry) override;

private:
    pestd::expected<std::unique_ptr<LocalTreeBuilder>, LocalTreeBuilder::Error>
    createLocalTreeBuilder();
    void buildChunkOfLocalTree();
    void builderFinishedWithLockedEntry(EntryNode &entry);

    // Archiving.
    void handleArchiving(EntryNode &entry);
    bool handleMismatchInArchiving(EntryNode &entry, const entry::Files &files);

    // Local tree checks.
    void bumpSchemaVersionOnRequest();
    bool canMigrateSchema(const RootNode &root) const;
    bool childrenAreMyOwn(const EntryNode &entry) const;
    pestd::expected<void, QString> checkFileIntegrity(EntryNode &entry);
    bool checkPageFile(EntryNode &entry, Node &file, const Settings &settings);
    void renameIllegalNodeToUUID(const EntryNode &entry);
    void report(SyncReport::Type type, const QByteArray &path, const QString &detail);

    std::unique_ptr<LocalTreeBuilder> m_builder;
};

namespace gentree {

class BuildLocalTreeAction : public qzsync::BuildLocalTreeAction
{
    Q_OBJECT

public:
    using qzsync::BuildLocalTreeAction::BuildLocalTreeAction;
    qzsync::State state() const override { return gentree::State::BuildLocalTree; }
    LocalTreeBuilder::Config builderConfig() override;
};

} // namespace gentree

} // namespace qzsync
