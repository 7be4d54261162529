#pragma once

// The replicated parent relation of a page's node tree: for every node except the root, the
// node it hangs under. Every change is a move record stamped with an id; all records are
// applied in one total order of their ids (idLessAuthorDescending), a record that arrives
// late is slotted in by undoing the records after it and applying them again, and a record
// that would close a cycle is logged but changes nothing. Devices that have seen the same
// records therefore end with the same parents whatever order the records came in.
//
// The tree knows node ids only; node objects and the order of siblings live elsewhere. It
// belongs to the thread that owns its scene.

#include "crdt/id.h"
#include "crdt/item.h"
#include "crdt/uuidindexmap.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace crdt {

class Tree
{
public:
    // What the tree knows of one node.
    struct Value
    {
        // Null when the node is deleted (detached from every parent).
        Id parent;
        // Version bytes of the stored block that carried the record; 0 for a local record.
        std::uint8_t version = 0;
        std::uint8_t minVersion = 0;
        // The end of the record's update that the reader did not decode.
        TrailingBytes trailingBytes;

        // The versions as a stored block states them: a local value (version 0) counts as
        // version 1, minimum version 1.
        std::uint8_t blockVersion() const { return version == 0 ? 1 : version; }
        std::uint8_t blockMinVersion() const { return version == 0 ? 1 : minVersion; }

        bool operator==(const Value &other) const
        {
            return parent == other.parent && trailingBytes == other.trailingBytes
                && blockVersion() == other.blockVersion()
                && blockMinVersion() == other.blockMinVersion();
        }
    };

    // One change of the parent relation.
    struct Move
    {
        Id id;
        // The node placed or deleted; a null counter means the record creates the node
        // named by its own id.
        Id node;
        Value update;
        // True when the record gives the node a value (create or move), false for a
        // deletion.
        bool item = true;
        // The end of the stored block that the reader did not decode.
        TrailingBytes trailingBytes;

        bool isCreation() const { return node.counter() == 0; }
        Id target() const { return isCreation() ? id : node; }

        bool operator==(const Move &) const = default;
    };

    struct LogEntry
    {
        Move move;
        // The target's value before the record was applied; absent when the tree did not
        // hold the target, and always absent for a creation.
        std::optional<Value> previous;

        Id previousParent() const { return previous ? previous->parent : Id(); }

        bool operator==(const LogEntry &) const = default;
    };

    using Log = std::vector<LogEntry>;
    using Parents = std::unordered_map<Id, Value>;

    // The table must outlive the tree.
    explicit Tree(const UuidIndexMap &authors) : m_authors(&authors) { }

    // Local records. Their ids come from a counter kept above every counter the tree has
    // seen, so they belong at the end of the log and skip the ordering of integrate.
    Move add(Id id, std::uint8_t version, std::uint8_t minVersion, Id parent);
    Move move(Id id, Id node, std::uint8_t version, std::uint8_t minVersion, Id parent);
    Move remove(Id id, Id node);

    // A record made elsewhere, in whatever order records arrive. A record already in the
    // log is not detected here.
    void integrate(const Move &move);
    // The whole log of another tree of the same document (same author table).
    void merge(const Log &otherLog);

    // Null for a deleted node and for a node the tree does not hold.
    Id parentOf(Id node) const;
    bool contains(Id node) const { return m_parents.find(node) != m_parents.end(); }
    // Whether node lies on the parent chain above of.
    bool isAncestor(Id node, Id of) const;

    void clear();

    const Parents &parents() const { return m_parents; }
    // In record order, oldest first.
    const Log &log() const { return m_log; }
    // Author bits: the local author; counter: that of the newest record appended in order.
    Id clock() const { return m_clock; }
    void setAuthor(std::uint16_t author) { m_clock = Id(author, m_clock.counter()); }

    bool operator==(const Tree &other) const;

private:
    bool precedes(Id a, Id b) const { return idLessAuthorDescending(a, b, *m_authors); }
    bool acceptsParent(Id node, Id current, Id parent) const;
    LogEntry apply(const Move &move);
    void undo(const LogEntry &entry);
    Move appendLocal(Move record);

    Parents m_parents;
    Log m_log;
    const UuidIndexMap *m_authors;
    Id m_clock = Id(0, 10);
};

} // namespace crdt
