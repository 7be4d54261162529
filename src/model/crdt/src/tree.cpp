#include "crdt/tree.h"

#include "crdt/logging.h"

#include "shared/log.h"

#include <algorithm>
#include <iterator>

namespace crdt {

namespace {

bool treeIdValid(Id id)
{
    return id.counter() != 0;
}

// A record that names its target as the target's own parent can never be applied; it is
// kept out of the log.
bool treeRecordSelfParented(const Tree::Move &record)
{
    if (record.target() != record.update.parent)
        return false;
    LOG_WARNING(categoryTree, "Invalid, parent is recursive id: {} nodeid: {} parent: {}",
                record.id, record.node, record.update.parent);
    return true;
}

Tree::Move makeTreeRecord(Id id, Id node, bool item, std::uint8_t version, std::uint8_t minVersion,
                          Id parent)
{
    Tree::Move record;
    record.id = id;
    record.node = node;
    record.item = item;
    record.update.parent = parent;
    record.update.version = version;
    record.update.minVersion = minVersion;
    return record;
}

} // namespace

Tree::Move Tree::add(Id id, std::uint8_t version, std::uint8_t minVersion, Id parent)
{
    return appendLocal(makeTreeRecord(id, Id(), true, version, minVersion, parent));
}

Tree::Move Tree::move(Id id, Id node, std::uint8_t version, std::uint8_t minVersion, Id parent)
{
    return appendLocal(makeTreeRecord(id, node, true, version, minVersion, parent));
}

Tree::Move Tree::remove(Id id, Id node)
{
    return appendLocal(makeTreeRecord(id, node, false, 0, 0, Id()));
}

Tree::Move Tree::appendLocal(Move record)
{
    m_clock = Id(m_clock.author(), record.id.counter());
    m_log.push_back(apply(record));
    return record;
}

Id Tree::parentOf(Id node) const
{
    const auto it = m_parents.find(node);
    return it == m_parents.end() ? Id() : it->second.parent;
}

bool Tree::isAncestor(Id node, Id of) const
{
    // The records keep the relation free of cycles, but creations are taken unchecked, so a
    // damaged file can still store one. A walk longer than the number of nodes has gone
    // round such a cycle; it answers "above", which refuses the move that asked.
    std::size_t steps = m_parents.size();
    Id x = of;
    while (true) {
        const auto it = m_parents.find(x);
        if (it == m_parents.end())
            return false;
        const Id up = it->second.parent;
        if (up == node || up == x)
            return true;
        if (steps-- == 0)
            return true;
        x = up;
    }
}

bool Tree::acceptsParent(Id node, Id current, Id parent) const
{
    if (parent == current)
        return true;
    if (parent == node)
        return false;
    const auto it = m_parents.find(parent);
    if (it == m_parents.end())
        return true; // the root, a deletion's null parent, or a node not known here
    const Id above = it->second.parent;
    return above != node && above != parent && !isAncestor(node, above);
}

Tree::LogEntry Tree::apply(const Move &record)
{
    LogEntry entry {record, std::nullopt};
    if (record.isCreation()) {
        // Whole value, trailing bytes included, over whatever the key held.
        m_parents[record.id] = record.update;
        return entry;
    }
    const auto it = m_parents.find(record.node);
    if (it == m_parents.end())
        return entry; // logged, and nothing else
    entry.previous = it->second;
    Value &value = it->second;
    if (acceptsParent(record.node, value.parent, record.update.parent)) {
        value.parent = record.update.parent;
        if (record.item) {
            value.version = record.update.version;
            value.minVersion = record.update.minVersion;
        }
    }
    return entry;
}

void Tree::undo(const LogEntry &entry)
{
    // A creation is left in place: it is applied again, with the same value, right after.
    if (!treeIdValid(entry.move.node))
        return;
    // A deleted node is still held, with a null parent; only a node the record did not find
    // leaves the tree again. Treating a held null parent as "not held" would drop a deleted
    // node whose later restore is being re-applied, and the restore would then find nothing.
    if (entry.previous)
        m_parents[entry.move.node] = *entry.previous;
    else
        m_parents.erase(entry.move.node);
}

// Integration of a record R made elsewhere. The log is always in record order, so R's place
// is found from the end:
//
//   log:  e1  e2  e3 | e4  e5          (e1..e3 precede R, e4 and e5 do not)
//
//   1. R names its target as its own parent: dropped with a warning, never logged.
//   2. The log is empty, R equals its newest entry, or the newest entry precedes R:
//      R is applied and appended; the clock takes R's counter.
//   3. Otherwise R is late:
//        undo e5, undo e4             (newest first: each restores its own `previous`)
//        apply R                      -> e1 e2 e3 R
//        apply e4, apply e5 again     -> e1 e2 e3 R e4' e5'  (fresh `previous` values)
//      so the parents are those of applying every record in order from an empty tree.
//
// Applying a record decides, for a target N that the tree holds and a new parent P:
//
//   a. P is N's current parent             -> taken (a no-op, or a re-delete)
//   b. P is N                              -> refused
//   c. P is not held (root, null, unknown) -> taken
//   d. P's parent is N or P, or N lies above P's parent -> refused: it would close a cycle
//   e. otherwise                           -> taken
//
// A refused record stays in the log, so that a later reordering may accept it once the
// records that made it a cycle are undone. Creations take their value unchecked, and a
// record for a node the tree does not hold changes nothing.
//
// The newest entry, not the clock, is what R is compared with: the clock carries the local
// author, and with three or more authors records of one counter would be appended after an
// entry they should precede.
void Tree::integrate(const Move &record)
{
    if (treeRecordSelfParented(record))
        return;
    if (!m_log.empty() && m_log.back().move.id != record.id
        && !precedes(m_log.back().move.id, record.id)) {
        auto cut = m_log.end();
        while (cut != m_log.begin() && !precedes(std::prev(cut)->move.id, record.id))
            --cut;
        Log redo(std::make_move_iterator(cut), std::make_move_iterator(m_log.end()));
        m_log.erase(cut, m_log.end());
        for (auto it = redo.rbegin(); it != redo.rend(); ++it)
            undo(*it);
        m_log.push_back(apply(record));
        for (const LogEntry &entry : redo)
            m_log.push_back(apply(entry.move));
        return;
    }
    m_clock = Id(m_clock.author(), record.id.counter());
    m_log.push_back(apply(record));
}

void Tree::merge(const Log &otherLog)
{
    // The common start of both logs stays as it is.
    std::size_t mine = 0;
    std::size_t theirs = 0;
    while (mine < m_log.size() && theirs < otherLog.size()) {
        const Id a = m_log[mine].move.id;
        const Id b = otherLog[theirs].move.id;
        if (a == b) {
            ++mine;
            ++theirs;
        } else if (precedes(a, b)) {
            ++mine;
        } else {
            break;
        }
    }
    if (theirs == otherLog.size())
        return;
    if (mine == m_log.size()) {
        for (; theirs < otherLog.size(); ++theirs)
            integrate(otherLog[theirs].move);
        return;
    }

    // Both rests, in record order, a record both hold taken once. Records that integrate
    // would drop are dropped here too, so that a merge and record-by-record integration
    // give the same log.
    std::vector<Move> redo;
    redo.reserve(m_log.size() - mine + otherLog.size() - theirs);
    std::size_t a = mine;
    std::size_t b = theirs;
    while (a < m_log.size() || b < otherLog.size()) {
        if (b == otherLog.size()) {
            redo.push_back(m_log[a++].move);
            continue;
        }
        const Move &incoming = otherLog[b].move;
        if (a < m_log.size() && m_log[a].move.id == incoming.id) {
            redo.push_back(m_log[a++].move);
            ++b;
        } else if (a == m_log.size() || precedes(incoming.id, m_log[a].move.id)) {
            ++b;
            if (!treeRecordSelfParented(incoming))
                redo.push_back(incoming);
        } else {
            redo.push_back(m_log[a++].move);
        }
    }

    for (std::size_t k = m_log.size(); k > mine; --k)
        undo(m_log[k - 1]);
    m_log.resize(mine);
    for (const Move &record : redo)
        m_log.push_back(apply(record));
    if (!m_log.empty() && m_log.back().move.id.counter() > m_clock.counter())
        m_clock = Id(m_clock.author(), m_log.back().move.id.counter());
}

void Tree::clear()
{
    m_parents.clear();
    m_log.clear();
    m_clock = Id();
}

bool Tree::operator==(const Tree &other) const
{
    if (m_log != other.m_log || m_parents.size() != other.m_parents.size())
        return false;
    return std::all_of(m_parents.begin(), m_parents.end(), [&](const auto &pair) {
        const auto it = other.m_parents.find(pair.first);
        return it != other.m_parents.end() && it->second == pair.second;
    });
}

} // namespace crdt
