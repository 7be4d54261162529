// The nodes' schema operations forward to the schema writers and readers.

#include "hash-helper.h"
#include "schema-helpers.h"
#include "sync-log.h"
#include "sync_core/entry-node.h"
#include "sync_core/root-node.h"

namespace qzsync {

QByteArray EntryNode::createSchema(Location location, SchemaVersion requested) const
{
    // The namespace has to be spelled out: inside the class the plain name finds this method, not
    // the free function.
    return qzsync::createSchema(*this, location, requested);
}

pestd::expected<void, SchemaError>
EntryNode::buildServerChildrenFromSchema(const QByteArray &schema)
{
    auto built = qzsync::buildServerChildrenFromSchema(*this, schema);
    // A failed build leaves the count as it was and hands its error to the caller.
    if (built)
        clearSchemaChildCount();
    return built;
}

QByteArray RootNode::createSchema(Location location, SchemaVersion requested) const
{
    return qzsync::createSchema(*this, location, requested);
}

pestd::expected<void, SchemaError> RootNode::buildServerChildrenFromSchema(const QByteArray &schema)
{
    return qzsync::buildServerChildrenFromSchema(*this, schema);
}

// Compares the hashes first, then the markers. Differing bytes settle it only when both hashes
// have the same version or the rehash differs too; otherwise the markers of the root and its
// entries decide.
bool RootNode::hasChangesToSync(SchemaVersion requested) const
{
    const NodeHash &server = hash(Location::Server);
    const NodeHash &final = hash(Location::Final);
    const bool differ = final.bytes() != server.bytes();
    LOG_DEBUG(lcSynchronizer, "Root schema: hasChanges={}, serverHash={}, finalHash={}, markers={}",
              differ, server, final, readable(markers()));
    if (differ) {
        // Bytes of two versions can't be compared. If the server's hash is hashOfSchemaV4 and the
        // final one hashOfHashesV3, the root is hashed again as hashOfSchemaV4, and equal bytes
        // then go on to the marker checks below.
        if (final.version() == server.version())
            return true;
        // Made in another version: hash the root again in the server's version before
        // calling it a change.
        const NodeHash recalculated
            = parentNodeHash(*this, Location::Final, SyncMode::Sync1_5, requested, server.version())
                  .first;
        LOG_INFO(lcSynchronizer,
                 "Expensive check: serverHash={}, finalHash={}, recalculated hash={}", server,
                 final, recalculated);
        if (recalculated.bytes() != server.bytes())
            return true;
    }
    // Reached with hashes that agree, directly or after the rehash.
    if (!isMarkedAny(Marker::ForUpload | Marker::ForServerRemove))
        return false;
    // SchemaUploaded counts on an entry but does not get the root past the check above: the root
    // itself needs ForUpload or ForServerRemove.
    const Markers changed = Marker::ForUpload | Marker::ForServerRemove | Marker::SchemaUploaded;
    for (const auto &entry : m_entries) {
        if (entry->isMarkedAny(changed)) {
            LOG_INFO(lcSynchronizer,
                     "Root is probably changed even though hash is the same, since entry {} is "
                     "marked as changed",
                     entry->path());
            return true;
        }
    }
    LOG_INFO(lcSynchronizer,
             "Root marked as changed, but not any entries (probably entry rollback)");
    return false;
}

} // namespace qzsync
