#include "hash-helper.h"

#include "gentree/rolling-checksum.h"
#include "schema-helpers.h"
#include "sync-log.h"
#include "sync_core/entry-node.h"
#include "sync_core/hash.h"
#include "sync_core/root-node.h"

#include "pestd/assert.h"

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
    if constexpr (std::same_as<Parent, RootNode>) {
        feedWithHeldEntries(feed, node, location);
        return feed.finish();
    }
    for (const auto &child : childList(node))
        feed.add(*child);
    return feed.finish();
}

} // namespace

void feedWithHeldEntries(ParentHashFeed &feed, const RootNode &root, Location location)
{
    const WaitingEntries &waiting = root.waiting();
    // The schema of a version 4 hash is written of the tree alone: the documents that wait are
    // put back into it before such a hash is made, and so are the settled ones.
    PESTD_ASSERT(!feed.ofSchema() || waiting.empty(), "a schema's hash beside waiting documents");
    if (feed.ofSchema())
        root.restoreSettled();
    // What the whole way holds in their slot there: for a waiting one, its Server hash once
    // the check rolled it back, nothing in any other slot but Server; for a settled one, its
    // Previous hash in each slot the batch filled so far.
    const bool waitingAsServer = location == Location::Server
        || (location == Location::Final && waiting.phase() == WaitingEntries::Phase::Deferred);
    const SettledEntries &settled = root.settled();
    const bool settledHeld = settled.holds(location);
    if (!waitingAsServer && !waiting.empty())
        feed.addEmpty();
    if (!settledHeld && !settled.empty())
        feed.addEmpty();
    const bool mergeWaiting = waitingAsServer && !waiting.empty();
    const bool mergeSettled = settledHeld && !settled.empty();
    const RootNode::Entries &entries = root.entriesBesideSettled();
    if (!mergeWaiting && !mergeSettled) {
        for (const auto &entry : entries)
            feed.add(*entry);
        return;
    }
    auto nextWaiting = waiting.items().begin();
    const auto endWaiting = mergeWaiting ? waiting.items().end() : nextWaiting;
    auto nextSettled = settled.items().begin();
    const auto endSettled = mergeSettled ? settled.items().end() : nextSettled;
    // The three lists hold no path twice: each comes in its place.
    const auto feedBefore = [&](const QByteArrayView *path) {
        for (;;) {
            const bool waitingLeft = nextWaiting != endWaiting
                && (!path || QByteArrayView(nextWaiting->entry->path()).compare(*path) < 0);
            const bool settledLeft = nextSettled != endSettled
                && (!path || QByteArrayView(nextSettled->entry->path()).compare(*path) < 0);
            if (waitingLeft
                && (!settledLeft
                    || QByteArrayView(nextWaiting->entry->path())
                            .compare(QByteArrayView(nextSettled->entry->path()))
                        < 0)) {
                feed.addSlot(*nextWaiting->entry, nextWaiting->entry->hash(Location::Server));
                ++nextWaiting;
            } else if (settledLeft) {
                // Their nodes are read for one slot each, mostly out of the cache: the ones
                // a few places ahead are asked for now.
                if (endSettled - nextSettled > 8)
                    __builtin_prefetch(&nextSettled[8].entry->hash(Location::Previous));
                feed.addSlot(*nextSettled->entry, nextSettled->entry->hash(Location::Previous));
                ++nextSettled;
            } else {
                return;
            }
        }
    };
    for (const auto &entry : entries) {
        const QByteArrayView path(entry->path());
        feedBefore(&path);
        feed.add(*entry);
    }
    feedBefore(nullptr);
}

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
    addSlot(child, child.hash(m_location));
}

void ParentHashFeed::addSlot(const Node &child, const NodeHash &slot)
{
    // One look at each child gathers the size, the stamp, the count and (but for a version 4
    // hash) the digest: for the library's root this runs several times a batch over every
    // document, whose nodes are mostly not in the cache.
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
