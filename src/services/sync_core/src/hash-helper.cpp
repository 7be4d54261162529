#include "hash-helper.h"

#include "gentree/rolling-checksum.h"
#include "schema-helpers.h"
#include "sync-log.h"
#include "sync_core/entry-node.h"
#include "sync_core/hash.h"
#include "sync_core/root-node.h"

#include <QDateTime>

#include <algorithm>
#include <span>

namespace qzsync {
namespace {

const EntryNode::Children &childList(const EntryNode &node)
{
    return node.children();
}

const RootNode::Entries &childList(const RootNode &node)
{
    return node.entries();
}

std::string optionalVersionText(const std::optional<SchemaVersion> &version)
{
    return version ? fmt::format("{}", *version) : std::string("none");
}

template<typename Parent>
std::pair<NodeHash, quint32> computeParent(const Parent &node, Location location, SyncMode mode,
                                           SchemaVersion requested,
                                           std::optional<SchemaVersion> explicitVersion)
{
    const SchemaVersion defaultVersion = node.effectiveSchemaVersion(requested);
    const SchemaVersion version = explicitVersion.value_or(defaultVersion);
    // The version's text is made before the line is known to be written: only when it is.
    if (lcSynchronizer().isDebugEnabled())
        LOG_DEBUG(lcSynchronizer,
                  "hash ({}) for path={}, {}, node's version={}; default version={}, version to "
                  "generate={}",
                  mode, node.path(), location, optionalVersionText(node.hash(location).version()),
                  requested, version);
    // One walk over the children gathers the size, the stamp, the count and (but for a version
    // 4 hash, made of the schema text) the digest: for the library's root this runs several
    // times a batch over every document, whose nodes are mostly not in the cache.
    const bool ofSchema = mode != SyncMode::GenTree && version > SchemaVersion::hashOfHashesV3;
    qint64 size = 0;
    qint64 stamp = 0;
    quint32 count = 0;
    bool anyEmpty = false;
    RollingChecksum sum;
    DigestContext context
        = ofSchema || mode == SyncMode::GenTree ? DigestContext() : acquireDigestContext();
    for (const auto &child : childList(node)) {
        const NodeHash &slot = child->hash(location);
        stamp = std::max(stamp, slot.stamp());
        if (slot.isEmpty()) {
            LOG_DEBUG(lcSynchronizer, "Node {}: hash type={:s} is empty. Skipping", child->path(),
                      location);
            anyEmpty = true;
            continue;
        }
        ++count;
        size += slot.size();
        if (ofSchema)
            continue;
        const QByteArray &bytes = slot.bytes();
        if (mode == SyncMode::GenTree)
            sum += std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size()));
        else
            updateDigest(context, bytes);
    }
    // A child without a hash there dates the parent now: read once, after the walk, which
    // gives the latest of what a read at each such child would have given.
    if (anyEmpty)
        stamp = std::max(stamp, QDateTime::currentMSecsSinceEpoch());
    Hash hash;
    if (mode == SyncMode::GenTree)
        hash = sum.toHash();
    else if (ofSchema)
        hash = hashData(createSchema(node, location, SchemaVersion::hashOfSchemaV4));
    else
        hash = finalizeDigest(context);
    LOG_DEBUG(lcSynchronizer, "Hash ({}) ver {} requested for node {}, schema hash={}; location={}",
              mode, version, node.path(), hash, location);
    return {NodeHash(hash.toByteArray(), size, stamp, version), count};
}

} // namespace

std::pair<NodeHash, quint32> parentNodeHash(const EntryNode &node, Location location, SyncMode mode,
                                            SchemaVersion requested,
                                            std::optional<SchemaVersion> explicitVersion)
{
    return computeParent(node, location, mode, requested, explicitVersion);
}

std::pair<NodeHash, quint32> parentNodeHash(const RootNode &node, Location location, SyncMode mode,
                                            SchemaVersion requested,
                                            std::optional<SchemaVersion> explicitVersion)
{
    return computeParent(node, location, mode, requested, explicitVersion);
}

NodeHash computeParentHash(const EntryNode &node, Location location, SyncMode mode,
                           SchemaVersion requested)
{
    auto [hash, count] = parentNodeHash(node, location, mode, requested);
    if (count == 0 && (location == Location::Local || location == Location::Final)) {
        const auto version = hash.version();
        hash = NodeHash(QByteArray(), 0, 0, version);
    }
    return hash;
}

NodeHash computeParentHash(const RootNode &node, Location location, SyncMode mode,
                           SchemaVersion requested)
{
    return parentNodeHash(node, location, mode, requested).first;
}

} // namespace qzsync
