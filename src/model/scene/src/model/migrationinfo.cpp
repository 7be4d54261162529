/*
 * Records which conversion produced a scene's content and decides, when two records meet, which
 * side's content stays. merge only works out the decision, from the generation counters first and
 * then from wins. integrate returns that same decision and also adopts the other record when it is
 * of a later generation or wins a tie.
 */
#include "scene/model/migrationinfo.h"

#include "shared/log.h"

#include "pestd/assert.h"

MigrationInfo::MigrationInfo(const crdt::UuidIndexMap *map) : m_map(map)
{
    PESTD_ASSERT(map != nullptr, "a migration record needs the scene's author table");
}

// Only the first call with a non-zero author takes effect, because a counter other than 0 marks
// the record as set. migratedLegacy is the inverse of the flag: a legacyFlag of 0 stores 1.
void MigrationInfo::initialize(std::uint16_t authorIndex, std::uint8_t onDevice, int legacyFlag)
{
    if (authorIndex == 0) {
        LOG_DEBUG(lcSceneMigration, "Author id 0, abort");
        return;
    }
    if (migrationId.counter() != 0) {
        LOG_DEBUG(lcSceneMigration, "Migration ID already set to: {}", migrationId);
        return;
    }
    migrationId = crdt::Id(authorIndex, 1);
    device = onDevice;
    migratedLegacy = legacyFlag == 0 ? 1 : 0;
    LOG_DEBUG(lcSceneMigration,
              "Initializing migration Id to: {} running on device: {} migrated legacy: {}",
              migrationId, device, migratedLegacy);
}

bool MigrationInfo::wins(const MigrationInfo &a, const MigrationInfo &b,
                         const crdt::UuidIndexMap &map)
{
    if (a.device != b.device)
        return a.device != 0;
    // Compares the authors' uuids rather than their index values.
    return map.uuidLess(a.migrationId.author(), b.migrationId.author());
}

MigrationInfo::Decision MigrationInfo::merge(const MigrationInfo &other) const
{
    const std::uint64_t c = migrationId.counter();
    const std::uint64_t d = other.migrationId.counter();
    if (c == 0 || migrationId == other.migrationId)
        return {};
    if (d == 0) {
        LOG_WARNING(lcSceneMigration, "Other migration id empty");
        return {};
    }
    // Neither counter is 0 by now, so both are exactly 1.
    if (c <= 1 && d <= 1) {
        // Both are first conversions. Two legacy conversions of one page hold the same
        // strokes under different ids: one tree must replace the other, the texts merge.
        if (migratedLegacy == 0 && other.migratedLegacy == 0)
            return {};
        const bool otherWins = wins(other, *this, *m_map);
        return {true, otherWins, false, otherWins};
    }
    // A later generation replaces an earlier one wholesale.
    if (c > d || (c == d && wins(*this, other, *m_map)))
        return Decision::all(false);
    // With counters 2 here and 3 there, the other side is taken in everything.
    return Decision::all(true);
}

MigrationInfo::Decision MigrationInfo::integrate(const MigrationInfo &other)
{
    // The decision must be made before the id is overwritten: afterwards the ids would be equal
    // and merge would report nothing to do.
    const Decision decision = merge(other);
    const std::uint64_t c = migrationId.counter();
    const std::uint64_t d = other.migrationId.counter();
    // An empty record is never adopted, whatever its device byte says.
    if (d != 0 && (d > c || (d == c && wins(other, *this, *m_map)))) {
        migrationId = other.migrationId;
        device = other.device;
        migratedLegacy = other.migratedLegacy;
        trailingBytes = other.trailingBytes;
    }
    return decision;
}

bool MigrationInfo::operator==(const MigrationInfo &other) const
{
    // Each id is resolved through its own record's author table.
    return device == other.device && trailingBytes == other.trailingBytes
        && crdt::idEqualAcrossMaps(migrationId, *m_map, other.migrationId, *other.m_map);
}
