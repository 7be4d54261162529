#pragma once

// One node of the sync tree: a file of an entry, and the base of entry and root nodes. Each
// node holds one hash per location, the markers the steps set on it and the schema hints.
// Nodes live on the sync thread only.

#include "sync_core/node-hash.h"
#include "sync_core/node-markers.h"

#include "pestd/assert.h"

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

    NodeHash &hash(Location location)
    {
        switch (location) {
        case Location::Previous:
            return m_previousHash;
        case Location::Local:
            return m_localHash;
        case Location::Server:
            return m_serverHash;
        case Location::Final:
            return m_finalHash;
        }
        Q_UNREACHABLE();
    }
    const NodeHash &hash(Location location) const
    {
        return const_cast<Node *>(this)->hash(location);
    }

    const QByteArray &path() const { return m_path; }
    // What the path names, read once when the node is made: the walks ask it of every file of
    // every document in every batch, and reading each path's bytes again would cost a miss in
    // memory for each.
    // A resource: exactly two slashes ("document/page/resource").
    bool isResource() const { return m_resource; }
    // A page: the path ends with ".qz".
    bool isPage() const { return m_page; }
    qint32 hints() const { return m_hints; }
    void setHints(qint32 hints) { m_hints = hints; }

    Markers markers() const { return m_markers; }
    // Takes exactly one marker; a mask or several markers is a programming error. Inline, as
    // are the first tests of mark and unmark: asked of every node of the library several
    // times a batch.
    bool isMarked(Marker marker) const
    {
        const Markers bits = markerBits(marker);
        // Exactly one bit: for a power of two m, m - 1 holds only the bits below it, so it is
        // smaller than m ^ (m - 1); 0 wraps to the largest word and fails. The bits go to the
        // message as they are: a text made of them would be made on every call.
        PESTD_ASSERT(bits - 1 < (bits ^ (bits - 1)),
                     "isMarked should be used for single marker only. Called with {:#010x}.", bits);
        return (m_markers & bits) != 0;
    }
    bool isMarkedAny(Markers markers) const { return (m_markers & markers) != 0; }
    bool isMarkedAny(Marker marker) const { return isMarkedAny(markerBits(marker)); }
    // With updateDirty, touching a marker the .tree file keeps makes the node dirty.
    void mark(Markers markers, bool updateDirty = true)
    {
        if ((m_markers & markers) != markers)
            addMarkers(markers, updateDirty);
    }
    void mark(Marker marker, bool updateDirty = true) { mark(markerBits(marker), updateDirty); }
    void unmark(Markers markers, bool updateDirty = true)
    {
        if ((m_markers & markers) != 0)
            removeMarkers(markers, updateDirty);
    }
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
    void addMarkers(Markers markers, bool updateDirty);
    void removeMarkers(Markers markers, bool updateDirty);
    void updateDirtyFor(Markers markers, bool updateDirty, bool &turnedDirty);

    // What nearly every walk over the tree reads of a node (its markers, its Final and
    // Previous hashes) comes first, in as few cache lines as it takes: a batch walks every
    // node of the library several times, and most of those nodes are not in the cache.
    Markers m_markers = 0;
    Markers m_storedMarkers = 0;
    qint32 m_hints = 0;
    bool m_dirty = false;
    bool m_stored = false;
    bool m_resource = false;
    bool m_page = false;
    NodeHash m_finalHash;
    NodeHash m_previousHash;
    NodeHash m_serverHash;
    NodeHash m_localHash;
    QByteArray m_path;
};

} // namespace qzsync
