#pragma once

// One node of the sync tree: a file of an entry, and the base of entry and root nodes. Each
// node holds one hash per location, the markers the steps set on it and the schema hints.
// Nodes live on the sync thread only.

#include "sync_core/node-hash.h"
#include "sync_core/node-markers.h"

#include <QByteArray>

namespace qzsync {

class Node
{
public:
    explicit Node(QByteArray path);
    Node(Node &&) = default;
    Node &operator=(Node &&) = default;
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    NodeHash &hash(Location location);
    const NodeHash &hash(Location location) const;

    const QByteArray &path() const { return m_path; }
    qint32 hints() const { return m_hints; }
    void setHints(qint32 hints) { m_hints = hints; }

    Markers markers() const { return m_markers; }
    // Takes exactly one marker; a mask or several markers is a programming error.
    bool isMarked(Marker marker) const;
    bool isMarkedAny(Markers markers) const { return (m_markers & markers) != 0; }
    bool isMarkedAny(Marker marker) const { return isMarkedAny(markerBits(marker)); }
    // With updateDirty, touching a marker the .tree file keeps makes the node dirty.
    void mark(Markers markers, bool updateDirty = true);
    void mark(Marker marker, bool updateDirty = true) { mark(markerBits(marker), updateDirty); }
    void unmark(Markers markers, bool updateDirty = true);
    void unmark(Marker marker, bool updateDirty = true) { unmark(markerBits(marker), updateDirty); }
    // Replace or clear the whole word; neither touches the dirty flag.
    void setMarkers(Markers markers);
    void clearMarkers();

    bool isDirty() const { return m_dirty; }

    // What the .tree file holds of the node: whether it holds it at all, and the markers it
    // keeps of it (its hash the file gives as the Previous one). A save compares the node
    // with it to write only the entries that changed.
    bool isStored() const { return m_stored; }
    Markers storedMarkers() const { return m_storedMarkers; }
    void setStored(Markers keptMarkers)
    {
        m_stored = true;
        m_storedMarkers = keptMarkers;
    }

    // As a node read from the .tree file: only the Previous hash and the markers the file
    // keeps (as stored), every other slot as a new node of the same path has it. A slot added
    // here is reset there.
    void resetToStored(NodeHash previous, Markers kept);
    // As a new node of the same path: every slot, marker and flag as the constructor leaves
    // them. A node kept for reuse costs no allocation where a new one would cost two.
    void resetToNew();

    // The version in which this node's schema and hash are made: never below what was
    // requested, and never below the server's copy.
    SchemaVersion effectiveSchemaVersion(SchemaVersion requested) const;
    bool changedSincePrevious() const;

private:
    void updateDirtyFor(Markers markers, bool updateDirty, bool &turnedDirty);

    // Stored in the reverse order of their locations.
    NodeHash m_finalHash;
    NodeHash m_serverHash;
    NodeHash m_localHash;
    NodeHash m_previousHash;
    Markers m_markers = 0;
    bool m_dirty = false;
    bool m_stored = false;
    Markers m_storedMarkers = 0;
    QByteArray m_path;
    qint32 m_hints = 0;
};

} // namespace qzsync
