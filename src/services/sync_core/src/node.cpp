#include "sync_core/node.h"

#include "sync-log.h"

#include "pestd/assert.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <utility>

namespace qzsync {

namespace {

// A search for each slash is quicker than a count over the whole path.
bool exactlyTwoSlashes(const QByteArray &path)
{
    const char *const end = path.constData() + path.size();
    const char *at = path.constData();
    for (int slashes = 0; slashes < 3; ++slashes) {
        at = static_cast<const char *>(std::memchr(at, '/', std::size_t(end - at)));
        if (!at)
            return slashes == 2;
        ++at;
    }
    return false;
}

} // namespace

Node::Node(QByteArray path)
    : m_resource(exactlyTwoSlashes(path)), m_page(path.endsWith(".qz")), m_path(std::move(path))
{
    // Fatal in every build: nodes are keyed by their path.
    PESTD_ASSERT(!m_path.isEmpty(), "!m_path.isEmpty()");
    m_localHash.setVersion(SchemaVersion::hashOfHashesV3);
}

void Node::resetToStored(NodeHash previous, Markers kept)
{
    m_finalHash = NodeHash();
    m_serverHash = NodeHash();
    m_localHash = NodeHash();
    m_localHash.setVersion(SchemaVersion::hashOfHashesV3);
    m_previousHash = std::move(previous);
    m_markers = kept;
    m_dirty = false;
    setStored(kept);
    m_hints = 0;
}

void Node::resetToNew()
{
    // Through the constructor, so that a member added to the node is reset here too.
    *this = Node(std::move(m_path));
}

void Node::updateDirtyFor(Markers markers, bool updateDirty, bool &turnedDirty)
{
    const bool wasDirty = m_dirty;
    if (updateDirty && (markers & markerBits(Marker::SerializationLoadMask)) != 0)
        m_dirty = true;
    turnedDirty = !wasDirty && m_dirty;
}

void Node::addMarkers(Markers markers, bool updateDirty)
{
    bool turnedDirty = false;
    updateDirtyFor(markers, updateDirty, turnedDirty);
    LOG_DEBUG(lcSynchronizer, "Mark {}: {}{}", m_path, readable(markers),
              turnedDirty ? " +dirty" : "");
    m_markers |= markers;
}

void Node::removeMarkers(Markers markers, bool updateDirty)
{
    bool turnedDirty = false;
    updateDirtyFor(markers, updateDirty, turnedDirty);
    LOG_DEBUG(lcSynchronizer, "Unmark {}: {}{}", m_path, readable(markers),
              turnedDirty ? " +dirty" : "");
    m_markers &= ~markers;
}

void Node::setMarkers(Markers markers)
{
    if (markers == m_markers)
        return;
    LOG_DEBUG(lcSynchronizer, "Reset markers {}: {}", m_path, readable(m_markers));
    LOG_DEBUG(lcSynchronizer, "Set markers {}: {}", m_path, readable(markers));
    m_markers = markers;
}

void Node::clearMarkers()
{
    if (m_markers == 0)
        return;
    LOG_DEBUG(lcSynchronizer, "Clear markers {}: {}", m_path, readable(m_markers));
    m_markers = 0;
}

SchemaVersion Node::effectiveSchemaVersion(SchemaVersion requested) const
{
    const SchemaVersion wanted = requested == SchemaVersion::hashOfSchemaV4
        ? SchemaVersion::hashOfSchemaV4
        : SchemaVersion::hashOfHashesV3;
    if (!m_serverHash.isEmpty() && m_serverHash.version())
        return std::max(*m_serverHash.version(), wanted);
    return wanted;
}

bool Node::changedSincePrevious() const
{
    // The save asks it of every node of the library in every batch: the two slots hold their
    // bytes themselves, in the lines of the node the walk reads anyway.
    return m_finalHash != m_previousHash;
}

} // namespace qzsync
