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
    ParentHashFeed feed(node, location, mode, requested, explicitVersion);
    for (const auto &child : childList(node))
        feed.add(*child);
    return feed.finish();
}

} // namespace

ParentHashFeed::ParentHashFeed(const Node &node, Location location, SyncMode mode,
                               SchemaVersion requested,
                               std::optional<SchemaVersion> explicitVersion)
    : m_node(node),
      m_location(location),
      m_mode(mode),
      m_version(explicitVersion.value_or(node.effectiveSchemaVersion(requested))),
      // A version 4 hash is made of the schema text: the children give only size and stamp.
      m_ofSchema(mode != SyncMode::GenTree && m_version > SchemaVersion::hashOfHashesV3),
      m_context(m_ofSchema || mode == SyncMode::GenTree ? DigestContext() : acquireDigestContext())
{
    // The version's text is made before the line is known to be written: only when it is.
    if (lcSynchronizer().isDebugEnabled())
        LOG_DEBUG(lcSynchronizer,
                  "hash ({}) for path={}, {}, node's version={}; default version={}, version to "
                  "generate={}",
                  mode, node.path(), location, optionalVersionText(node.hash(location).version()),
                  requested, m_version);
}

void ParentHashFeed::add(const Node &child)
{
    // One look at each child gathers the size, the stamp, the count and (but for a version 4
    // hash) the digest: for the library's root this runs several times a batch over every
    // document, whose nodes are mostly not in the cache.
    const NodeHash &slot = child.hash(m_location);
    m_stamp = std::max(m_stamp, slot.stamp());
    if (slot.isEmpty()) {
        LOG_DEBUG(lcSynchronizer, "Node {}: hash type={:s} is empty. Skipping", child.path(),
                  m_location);
        m_anyEmpty = true;
        return;
    }
    ++m_count;
    m_size += slot.size();
    if (m_ofSchema)
        return;
    const QByteArrayView bytes = slot.bytes();
    if (m_mode == SyncMode::GenTree) {
        m_sum += std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()),
                           static_cast<std::size_t>(bytes.size()));
        return;
    }
    const auto room = static_cast<qsizetype>(m_run.size());
    if (bytes.size() > room - m_runSize)
        flushRun();
    if (bytes.size() >= room) {
        updateDigest(m_context, bytes);
        return;
    }
    std::copy(bytes.data(), bytes.data() + bytes.size(), m_run.data() + m_runSize);
    m_runSize += bytes.size();
}

void ParentHashFeed::flushRun()
{
    if (m_runSize == 0)
        return;
    updateDigest(m_context, QByteArrayView(m_run.data(), m_runSize));
    m_runSize = 0;
}

std::pair<NodeHash, quint32> ParentHashFeed::finish()
{
    // A child without a hash there dates the parent now: read once, after the walk, which
    // gives the latest of what a read at each such child would have given.
    if (m_anyEmpty)
        m_stamp = std::max(m_stamp, QDateTime::currentMSecsSinceEpoch());
    Hash hash;
    if (m_mode == SyncMode::GenTree) {
        hash = m_sum.toHash();
    } else if (m_ofSchema) {
        hash = hashData(m_entry ? createSchema(*m_entry, m_location, SchemaVersion::hashOfSchemaV4)
                                : createSchema(*m_root, m_location, SchemaVersion::hashOfSchemaV4));
    } else {
        flushRun();
        hash = finalizeDigest(m_context);
    }
    LOG_DEBUG(lcSynchronizer, "Hash ({}) ver {} requested for node {}, schema hash={}; location={}",
              m_mode, m_version, m_node.path(), hash, m_location);
    return {NodeHash(hash, m_size, m_stamp, m_version), m_count};
}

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
