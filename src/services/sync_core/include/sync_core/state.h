#pragma once

// The steps of a sync batch in each of the two cloud protocols, and the state value that
// names one step of one protocol. Step numbers of different protocols never compare: the
// same step has another number in each list.

#include "shared/enum-format.h"
#include "shared/enum-names.h"
#include "sync_core/sync-enum.h"

#include <QMetaType>

#include <fmt/format.h>

#include <compare>
#include <cstdint>
#include <string>

namespace qzsync {

#define QZ_SYNC_MODE_LIST(X) X(Sync1_5, 0) X(GenTree, 1)
enum class SyncMode : std::int32_t { QZ_SYNC_MODE_LIST(QZ_SYNC_ENUMERATOR) };
QZ_ENUM_NAMES(SyncMode, QZ_SYNC_MODE_LIST)

namespace sync1_5 {
enum class State : std::int32_t {
    Ready,
    LoadPreviousTree,
    RequestServerRootHash,
    BuildServerTree,
    RequestMissingHashes,
    BuildLocalTree,
    ResolveTree,
    CheckDownloads,
    TransfersAndRemoval,
    UpdateServerRootSchema,
    UpdateServerRootHash,
    SavePreviousTree,
    Finished,
};
} // namespace sync1_5

namespace gentree {
enum class State : std::int32_t {
    Ready,
    LoadPreviousTree,
    BuildServerTree,
    BuildLocalTree,
    ResolveTree,
    CheckDownloads,
    TransfersAndRemoval,
    SavePreviousTree,
    Finished,
};
} // namespace gentree

class State
{
public:
    State() = default;
    constexpr State(sync1_5::State step) : m_mode(SyncMode::Sync1_5), m_step(int(step)) { }
    constexpr State(gentree::State step) : m_mode(SyncMode::GenTree), m_step(int(step)) { }
    constexpr State(SyncMode mode, std::int32_t step) : m_mode(mode), m_step(step) { }

    // The protocol's own step; asking a state of the other protocol is a programming error.
    sync1_5::State sync1_5() const;
    gentree::State gentree() const;

    constexpr SyncMode mode() const { return m_mode; }
    constexpr std::int32_t step() const { return m_step; }

    friend constexpr bool operator==(const State &, const State &) = default;
    friend constexpr auto operator<=>(const State &, const State &) = default;

private:
    SyncMode m_mode = SyncMode::Sync1_5;
    std::int32_t m_step = 0;
};

State first(SyncMode mode);
State last(SyncMode mode);
State savePreviousTreeState(SyncMode mode);
// Fatal for a protocol's last step.
State next(State state);
SyncMode syncModeOf(State state);

bool isFirst(State state);
bool isValid(State state);
bool isRunning(State state);
// The commit steps are not: a loss of disk space fails a batch only outside them.
bool isInterruptible(State state);
bool canChangeSettings(State state);
bool hasLocalTree(State state);
bool canRollBackEntry(State state);

// "State::" and the step's name; the protocol is not part of it.
std::string toString(State state);

} // namespace qzsync

Q_DECLARE_METATYPE(qzsync::State)

template<>
struct fmt::formatter<qzsync::State> : fmt::formatter<fmt::string_view>
{
    auto format(const qzsync::State &state, format_context &context) const
    {
        const std::string text = qzsync::toString(state);
        return fmt::formatter<fmt::string_view>::format(text, context);
    }
};
