#pragma once

// The .tree file: the state of the library at the end of the last successful sync. Saving
// writes every node's Final hash; loading makes it the node's Previous hash. Versions 3 to 8
// are read, 8 is written, through a QDataStream with its default settings (big-endian).
//
// Beside it, every batch of a sync but the last appends to a journal (".tree.journal") only
// the entries it changed, instead of writing the whole tree each time; the last batch writes
// the tree whole again. The journal names the size and checksum of the tree it follows
// and is read only after that one; each record, framed by its length and checksum, is made
// durable before the batch ends, so that a crash leaves every batch before the one it cut
// short. Loading reads the tree and then its journal.

#include "sync_core/root-node.h"

#include "pestd/expected.h"

#include <QDataStream>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace qzsync {

struct TreeMetadata
{
    qint64 generation = 0;
    qint64 lastSyncTimestamp = 0;
    qint32 version = 0;
    QString userId;

    // The file predates the stored user id.
    bool lacksUserId() const { return version < 8; }
};

struct StateTree
{
    TreeMetadata metadata;
    RootNode root;
};

inline constexpr qint32 kTreeVersion = 8;

// lastSyncDefault stands for the missing time of a version 3 file. With an expected user id,
// a version 8 file of another account is refused. Leaves the stream at the body.
pestd::expected<TreeMetadata, std::string>
loadMetadata(qint64 lastSyncDefault, const std::optional<QString> &expectedUserId,
             QDataStream &stream);
pestd::expected<StateTree, std::string> load(const QString &path,
                                             const std::optional<QString> &expectedUserId);

// What a journal names of the tree file it follows.
struct TreeFileStamp
{
    qint64 size = 0;
    quint32 checksum = 0;
};

// The tree file as a save left it: the tree's stamp and the bytes of its journal.
struct SavedTreeFile
{
    TreeFileStamp tree;
    qint64 journalSize = 0;
};

QString treeJournalPath(const QString &treePath);

// Creates or truncates the file and flushes it to stable storage; the caller writes to a
// temporary path and moves it into place.
pestd::expected<TreeFileStamp, std::string> save(const QString &path, const StateTree &tree);

// The entries whose nodes the tree file (with its journal) does not hold as a save would
// write them now; none when the root itself is not in the file, which a whole save settles.
std::optional<std::vector<const EntryNode *>> entriesChangedSinceStored(const RootNode &root);
// What entriesChangedSinceStored asks of the root and of each entry, for a walk over the
// library that has its own business with each entry: whether the file holds the root (a
// journal record can follow it), and whether it holds the entry and its files as a save would
// write them now.
bool rootStoredForJournal(const RootNode &root);
bool entryStoredAsSaved(const EntryNode &entry);
// Appends the tree's metadata and root and the changed entries to the journal of the tree
// file at the path, which has journalSize bytes (0: none yet for this tree, and one is made
// in place of any other) and is flushed to stable storage. Gives the journal's new size.
pestd::expected<qint64, std::string> appendToJournal(const QString &treePath,
                                                     const TreeFileStamp &base, qint64 journalSize,
                                                     const StateTree &tree,
                                                     const std::vector<const EntryNode *> &changed);
pestd::expected<void, std::string> saveHeader(const TreeMetadata &metadata, QDataStream &stream);
pestd::expected<void, std::string> streamNodeData(const Node &node, qint32 childCount,
                                                  QDataStream &stream);
int getNodeVersion(const Node &node);

// Makes the tree that save() just wrote what load() gives of that file, without reading it:
// each node the file holds keeps its Final hash, as the file stores it, as its Previous hash,
// and the markers the file keeps; every other slot goes, and so do the nodes without a Final
// hash. The metadata is the saved one already. The entries that go whole (the file holds
// none of their nodes) are moved to `unsaved`, in their order, when it is given: the next
// batch of a sync builds most of them again.
void turnIntoReadBackForm(StateTree &tree, RootNode::Entries *unsaved = nullptr);

} // namespace qzsync
