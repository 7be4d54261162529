#pragma once

// The record of the conversion a page descends from: who converted it (the author part of
// the migration id) and in which generation (its counter), whether that ran on a tablet, and
// whether the page came from a legacy lines file. When two copies of a page meet, their
// records decide whether the other copy's text and tree are merged into this one, ignored,
// or put in its place: copies converted separately from one legacy page must not have both
// trees merged, or every stroke would appear twice.

#include "crdt/id.h"
#include "crdt/uuidindexmap.h"

#include <QLoggingCategory>

#include <cstdint>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcSceneMigration)

class MigrationInfo
{
public:
    // What the receiving scene does with the other copy. The default is an ordinary merge.
    struct Decision
    {
        bool integrateText = true;
        bool integrateTree = true;
        // Drop the local text (and the undo history) before integrating the other's.
        bool resetText = false;
        // Drop the local tree (and the undo history) before integrating the other's.
        bool resetTree = false;

        static constexpr Decision all(bool on) { return {on, on, on, on}; }
        friend bool operator==(const Decision &, const Decision &) = default;
    };

    // map: the scene's author table, borrowed; it must outlive the record.
    explicit MigrationInfo(const crdt::UuidIndexMap *map);

    const crdt::UuidIndexMap &map() const { return *m_map; }

    // Counter 0: not set.
    crdt::Id migrationId;
    // 1 when the conversion ran on a tablet.
    std::uint8_t device = 0;
    // 1 when the page was converted from a legacy lines file. A record about to be read
    // starts with 1, so a stored record without this field counts as converted.
    std::uint8_t migratedLegacy = 1;
    // The end of the stored record that this version does not decode, written back.
    std::vector<std::uint8_t> trailingBytes;

    // Sets the record for the local author once: a record that is set, or author 0, is left
    // alone. legacyFlag is 0 when the page was just converted from a legacy lines file.
    void initialize(std::uint16_t authorIndex, std::uint8_t onDevice, int legacyFlag);

    // The decision for integrating other into this copy; neither record changes.
    Decision merge(const MigrationInfo &other) const;
    // The same decision; this record then becomes other when other takes precedence.
    Decision integrate(const MigrationInfo &other);

    // a takes precedence over b: a tablet's conversion over a desktop's, else the author
    // with the smaller UUID. Counters are not looked at.
    static bool wins(const MigrationInfo &a, const MigrationInfo &b, const crdt::UuidIndexMap &map);

    // Equal device bytes, trailing bytes, and migration ids naming the same author and
    // counter, each through its own table; migratedLegacy is not compared.
    bool operator==(const MigrationInfo &other) const;

private:
    const crdt::UuidIndexMap *m_map;
};
