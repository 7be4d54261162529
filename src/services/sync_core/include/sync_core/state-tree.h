#pragma once

// The .tree file: the state of the library at the end of the last successful sync. Saving
// writes every node's Final hash; loading makes it the node's Previous hash. Versions 3 to 8
// are read, 8 is written, through a QDataStream with its default settings (big-endian).

#include "sync_core/root-node.h"

#include "pestd/expected.h"

#include <QDataStream>
#include <QString>

#include <optional>
#include <string>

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

// Creates or truncates the file and flushes it to stable storage; the caller writes to a
// temporary path and moves it into place.
pestd::expected<void, std::string> save(const QString &path, const StateTree &tree);
pestd::expected<void, std::string> saveHeader(const TreeMetadata &metadata, QDataStream &stream);
pestd::expected<void, std::string> streamNodeData(const Node &node, qint32 childCount,
                                                  QDataStream &stream);
int getNodeVersion(const Node &node);

// Makes the tree that save() just wrote what load() gives of that file, without reading it:
// each node the file holds keeps its Final hash, as the file stores it, as its Previous hash,
// and the markers the file keeps; every other slot goes, and so do the nodes without a Final
// hash. The metadata is the saved one already.
void turnIntoReadBackForm(StateTree &tree);

} // namespace qzsync
