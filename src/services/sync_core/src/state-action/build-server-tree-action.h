#pragma once

// Fills the Server side of the tree from the cloud's document schemas: the root schema
// named by the root hash, then the schema of every document that changed on the server.
// Unchanged documents take their previous hashes; a new account's library, or one forced
// by SYNC_FORCE_UPLOAD, is prepared for a first upload without any request.

#include "run-content.h"
#include "state-action/network-action.h"

#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qzsync {

enum class SchemaError : std::int32_t;

class BuildServerTreeAction : public NetworkAction
{
    Q_OBJECT

public:
    BuildServerTreeAction(const StateActionArgs &args, NetworkPair network, JobContext jobContext,
                          bool minimalSync);
    State state() const override { return sync1_5::State::BuildServerTree; }
    void execute() override;
    void activityDebug() override;

    // The SHA-256 of empty input: a schema of that hash is never asked for.
    static const QByteArray &emptyContentHash();

private:
    void buildRoot();
    void setupJob(Node &node, bool isRoot);
    // A schema's text, read now or earlier in the same sync, into the node's Server side.
    void onSchemaText(Node &node, bool isRoot, const QByteArray &text);
    void onServerSchemaDownloaded(Node &node, bool isRoot,
                                  const pestd::expected<void, SchemaError> &result);
    static bool builtAsBefore(const EntryNode &entry, const NodeHash &listed);
    void applyRootSide(RootNode &root, const RunContent::ServerSide &side, RootNode::Entries spares,
                       WaitingEntries before, bool sidesStillKept);
    bool holdsEntriesBeside(const NodeHash &rootSide) const;
    static RootNode::Entries withWaitingAsSpares(RootNode::Entries spares,
                                                 std::vector<WaitingEntries::Item> items);
    void buildEntry(EntryNode &entry);
    // The Server side an earlier batch of the sync read and checked for the entry's hash,
    // applied at once; false when there is none.
    bool takeSideReadEarlier(EntryNode &entry);
    void onEntrySchemaFailed(EntryNode &entry, const NetworkJob::Failure &failure);
    void onEntrySchemaMissing(EntryNode &entry, const NetworkJob::Failure &failure);
    void onRootSchemaFailed(const NetworkJob::Failure &failure);
    void schemaDone(const Node &node);
    void buildFinished();
    void checkServerSide(RootNode &root, EntryNode &entry, RunContent *content);
    // A node whose Server hash is of an older scheme than its Previous one is told of.
    void reportDowngrade(const Node &node);
    void report(SyncReport::Type type, const QByteArray &path, const QString &detail);

    std::set<QByteArray> m_pendingSchemas;
    // Documents whose schema this batch parsed, and those that took the Server side an
    // earlier batch of the sync read and checked.
    std::unordered_set<const Node *> m_readNow;
    // (in a list: a set would make a node for each of the documents still to come in every
    // batch of a download).
    std::vector<const Node *> m_checkedEarlier;
    // The file nodes of the spare entries that the root's side reused, until each entry's own
    // side reuses them; the rest go with the step.
    std::unordered_map<const EntryNode *, EntryNode::Children> m_spareChildren;
    // The spare entries taken as they were built, in the order of the root's entries.
    std::vector<const EntryNode *> m_builtAgain;
    bool m_minimalSync;
};

bool forceUploadRequested();

} // namespace qzsync
