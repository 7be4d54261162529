#pragma once

// A library entry in the sync tree: its file nodes, sorted by path, and the server
// generations of the gentree protocol.

#include "sync_core/node.h"
#include "sync_core/protocol-flag.h"

#include "entryfile/entry-id.h"
#include "pestd/expected.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

namespace qzsync {

enum class SchemaError : std::int32_t;

class EntryNode : public Node
{
public:
    using Children = std::vector<std::unique_ptr<Node>>;

    explicit EntryNode(const entry::Id &id);
    EntryNode(EntryNode &&) = default;
    EntryNode &operator=(EntryNode &&) = default;

    entry::Id id() const { return entry::Id(QByteArrayView(path())); }

    Children &children() { return m_children; }
    const Children &children() const { return m_children; }
    Node *findChild(QByteArrayView path) const;
    // Inserts a new file node at its sorted place when there is none; never null.
    Node &getOrCreateChild(QByteArrayView path);

    // File nodes with a hash at the location; for Final, an entry whose file nodes are not
    // in the tree reports what the root schema announced while its Final is the server's.
    quint32 childCount(Location location) const;

    // The document schema of the hashes at the location, in version 4 when the node's
    // effective version of the requested one is 4.
    QByteArray createSchema(Location location, SchemaVersion requested) const;
    // Fills the Server slots of the files the downloaded schema lists; on success the root
    // schema's child count has served its purpose.
    pestd::expected<void, SchemaError> buildServerChildrenFromSchema(const QByteArray &schema);

    const std::optional<quint64> &schemaChildCount() const { return m_schemaChildCount; }
    void setSchemaChildCount(quint64 count) { m_schemaChildCount = count; }
    void clearSchemaChildCount() { m_schemaChildCount.reset(); }

    qint64 serverGeneration() const { return m_serverGeneration; }
    qint64 syncedGeneration() const { return m_syncedGeneration; }
    void setServerGeneration(qint64 generation);
    // The entry is synced at the generation: both generations become it.
    void storeSyncedGeneration(qint64 generation);

    // Node::resetToStored, the generations and the root schema's child count with it; the
    // children are left as they are.
    void resetToStored(NodeHash previous, Markers kept);
    // Node::resetToNew with the entry's own members; gives the file nodes it had, as they
    // were, for the caller to reuse or drop.
    Children resetToNew();

    bool hasMissingUpstream() const;
    bool isInactive(ProtocolFlag flag) const;
    // Gives Final hashes without a stamp the stamp given.
    void setMissingFinalStamps(qint64 stamp);

private:
    // A member added here is reset in resetToNew.
    Children m_children;
    qint64 m_syncedGeneration = 0;
    qint64 m_serverGeneration = 0;
    std::optional<quint64> m_schemaChildCount;
};

} // namespace qzsync
