/*
 * Answers which step follows which and what is allowed at a step, for two protocols whose steps
 * are numbered from 0 (Ready) up to Finished. The name tables double as the step count: last()
 * derives its step from their size, and next(), isValid() and isRunning() take their upper bound
 * from last(). What a step permits is looked up in a short list of steps or tested as a range. The
 * engine only moves forward through the steps and gets back to first() by a reset.
 */
#include "sync_core/state.h"

#include "pestd/assert.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace qzsync {

namespace {

// The order matters: toString() indexes this list by step number, so the entry at index 5 has to
// be the name of step 5.
constexpr auto kSync1_5Names = std::to_array<std::string_view>({
    "Ready",
    "LoadPreviousTree",
    "RequestServerRootHash",
    "BuildServerTree",
    "RequestMissingHashes",
    "BuildLocalTree",
    "ResolveTree",
    "CheckDownloads",
    "TransfersAndRemoval",
    "UpdateServerRootSchema",
    "UpdateServerRootHash",
    "SavePreviousTree",
    "Finished",
});

constexpr auto kGentreeNames = std::to_array<std::string_view>({
    "Ready",
    "LoadPreviousTree",
    "BuildServerTree",
    "BuildLocalTree",
    "ResolveTree",
    "CheckDownloads",
    "TransfersAndRemoval",
    "SavePreviousTree",
    "Finished",
});

// A name for every step, in the steps' order: each list ends where its enumeration does.
static_assert(kSync1_5Names.size() == std::size_t(sync1_5::State::Finished) + 1
              && kSync1_5Names.back() == "Finished");
static_assert(kGentreeNames.size() == std::size_t(gentree::State::Finished) + 1
              && kGentreeNames.back() == "Finished");

// Steps at which isInterruptible() says no. Ready and Finished are listed too, the same two ends
// that isRunning() leaves out.
constexpr std::array kSync1_5Commit {sync1_5::State::Ready, sync1_5::State::UpdateServerRootHash,
                                     sync1_5::State::UpdateServerRootSchema,
                                     sync1_5::State::SavePreviousTree, sync1_5::State::Finished};
constexpr std::array kGentreeCommit {gentree::State::Ready, gentree::State::SavePreviousTree,
                                     gentree::State::Finished};

// Single steps, not a range: LoadPreviousTree lies between the first two and is left out.
constexpr std::array kSync1_5Settings {sync1_5::State::Ready, sync1_5::State::RequestServerRootHash,
                                       sync1_5::State::BuildLocalTree};
constexpr std::array kGentreeSettings {gentree::State::Ready, gentree::State::BuildLocalTree};

template<typename Step, std::size_t N>
bool stateIn(const std::array<Step, N> &steps, Step step)
{
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

std::span<const std::string_view> namesOf(SyncMode mode)
{
    if (mode == SyncMode::Sync1_5)
        return kSync1_5Names;
    return kGentreeNames;
}

} // namespace

sync1_5::State State::sync1_5() const
{
    // The same number means different steps in the two protocols: 3 is BuildServerTree here and
    // BuildLocalTree in the other, so a cast under the wrong mode would give a plausible but false
    // step.
    pestd::assert_true(m_mode == SyncMode::Sync1_5,
                       pestd::source_location {__FILE__, "sync1_5", __LINE__, 0});
    return static_cast<sync1_5::State>(m_step);
}

gentree::State State::gentree() const
{
    pestd::assert_true(m_mode == SyncMode::GenTree,
                       pestd::source_location {__FILE__, "gentree", __LINE__, 0});
    return static_cast<gentree::State>(m_step);
}

State first(SyncMode mode)
{
    return State(mode, 0);
}

State last(SyncMode mode)
{
    // Thirteen names give step 12 and nine give step 8.
    return State(mode, static_cast<std::int32_t>(namesOf(mode).size()) - 1);
}

State savePreviousTreeState(SyncMode mode)
{
    // Step 11 or 7. onActionSucceeded() jumps here when an action reports the sync as completed
    // early, so saving must stay directly before Finished.
    return State(mode, last(mode).step() - 1);
}

State next(State state)
{
    pestd::assert_true(state < last(state.mode()),
                       pestd::source_location {__FILE__, "next", __LINE__, 0});
    return State(state.mode(), state.step() + 1);
}

SyncMode syncModeOf(State state)
{
    return state.mode();
}

bool isFirst(State state)
{
    return state == first(state.mode());
}

// Ready does not count as valid: moveToState() takes only valid targets, and the way back to Ready
// is resetState().
bool isValid(State state)
{
    return first(state.mode()) < state && state <= last(state.mode());
}

bool isRunning(State state)
{
    return first(state.mode()) < state && state < last(state.mode());
}

bool isInterruptible(State state)
{
    if (state.mode() == SyncMode::Sync1_5)
        return !stateIn(kSync1_5Commit, state.sync1_5());
    return !stateIn(kGentreeCommit, state.gentree());
}

bool canChangeSettings(State state)
{
    if (state.mode() == SyncMode::Sync1_5)
        return stateIn(kSync1_5Settings, state.sync1_5());
    return stateIn(kGentreeSettings, state.gentree());
}

// True from the moment BuildLocalTree begins, when the tree may still be incomplete;
// noteEntriesHeldElsewhere() therefore excludes that step itself.
bool hasLocalTree(State state)
{
    const State from = state.mode() == SyncMode::Sync1_5 ? State(sync1_5::State::BuildLocalTree)
                                                         : State(gentree::State::BuildLocalTree);
    return from <= state && state <= last(state.mode());
}

bool canRollBackEntry(State state)
{
    if (state.mode() == SyncMode::Sync1_5) {
        // Steps 5 to 8 here, 3 to 6 for the other protocol.
        return State(sync1_5::State::BuildLocalTree) <= state
            && state <= State(sync1_5::State::TransfersAndRemoval);
    }
    return State(gentree::State::BuildLocalTree) <= state
        && state <= State(gentree::State::TransfersAndRemoval);
}

std::string toString(State state)
{
    const auto names = namesOf(state.mode());
    // A step outside the table prints as "State::" with no name instead of reading past the list.
    const std::string_view name = state.step() >= 0 && std::size_t(state.step()) < names.size()
        ? names[std::size_t(state.step())]
        : std::string_view();
    return fmt::format("State::{}", name);
}

} // namespace qzsync
