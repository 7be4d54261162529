/*
 * Checks the small value types that steer a sync: the steps of both protocols, disk states,
 * settings and the merging of execute requests. They are tested as plain values, without an
 * engine, files or network. Where a test is a table, the loop below it adds the row's name to each
 * message, so a failure names its case.
 */
#include "sync_core/execute-request.h"
#include "sync_core/state.h"
#include "sync_core/sync-values.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qzsync;
using G = gentree::State;
using S = sync1_5::State;

TEST(SyncState, StepsAndTexts)
{
    EXPECT_EQ(next(first(SyncMode::GenTree)), State(G::LoadPreviousTree));
    EXPECT_EQ(next(savePreviousTreeState(SyncMode::Sync1_5)), State(S::Finished));
    // Steps count from 0, so Sync1_5 has 13 states and GenTree has 9.
    EXPECT_EQ(last(SyncMode::Sync1_5).step(), 12);
    EXPECT_EQ(last(SyncMode::GenTree).step(), 8);
    EXPECT_EQ(savePreviousTreeState(SyncMode::GenTree), State(G::SavePreviousTree));
    EXPECT_EQ(toString(State(G::TransfersAndRemoval)), "State::TransfersAndRemoval");
    EXPECT_EQ(toString(State(S::TransfersAndRemoval)), "State::TransfersAndRemoval");
    EXPECT_EQ(toString(State(S::RequestMissingHashes)), "State::RequestMissingHashes");
    // Step 9 is one past GenTree's last step, 8. Its text is the bare prefix with no name, and
    // making it does not abort.
    EXPECT_EQ(toString(State(SyncMode::GenTree, 9)), "State::");
    EXPECT_EQ(fmt::format("{:?}", State(S::Ready)), "\"State::Ready\"");
    // The protocol is compared before the step: Finished of Sync1_5 is step 12 and Ready of
    // GenTree is step 0, yet the former is the smaller.
    EXPECT_LT(State(S::Finished), State(G::Ready));
    EXPECT_EQ(syncModeOf(State(G::Ready)), SyncMode::GenTree);
    EXPECT_EQ(fmt::format("{}", SyncMode::GenTree), "SyncMode::GenTree");
}

// Every step of both protocols against every predicate, so that a step moved between the
// protocols' lists shows as a row.
TEST(SyncState, Predicates)
{
    struct Row
    {
        // The initializers below follow this field order. A state is written as a plain enumerator
        // of either protocol, and its type selects the mode.
        State state;
        bool valid, running, interruptible, settings, localTree, rollBack;
    };
    // Some rules to keep when adding a step: Ready is not valid and Finished is valid but not
    // running. An entry can be rolled back from BuildLocalTree through TransfersAndRemoval. The
    // steps after that, up to Finished, still have a local tree but can no longer be interrupted.
    const std::vector<Row> rows = {
        {S::Ready, false, false, false, true, false, false},
        {S::LoadPreviousTree, true, true, true, false, false, false},
        {S::RequestServerRootHash, true, true, true, true, false, false},
        {S::BuildServerTree, true, true, true, false, false, false},
        {S::RequestMissingHashes, true, true, true, false, false, false},
        {S::BuildLocalTree, true, true, true, true, true, true},
        {S::ResolveTree, true, true, true, false, true, true},
        {S::CheckDownloads, true, true, true, false, true, true},
        {S::TransfersAndRemoval, true, true, true, false, true, true},
        {S::UpdateServerRootSchema, true, true, false, false, true, false},
        {S::UpdateServerRootHash, true, true, false, false, true, false},
        {S::SavePreviousTree, true, true, false, false, true, false},
        {S::Finished, true, false, false, false, true, false},
        {G::Ready, false, false, false, true, false, false},
        {G::LoadPreviousTree, true, true, true, false, false, false},
        {G::BuildServerTree, true, true, true, false, false, false},
        {G::BuildLocalTree, true, true, true, true, true, true},
        {G::ResolveTree, true, true, true, false, true, true},
        {G::CheckDownloads, true, true, true, false, true, true},
        {G::TransfersAndRemoval, true, true, true, false, true, true},
        {G::SavePreviousTree, true, true, false, false, true, false},
        {G::Finished, true, false, false, false, true, false},
    };
    for (const Row &row : rows) {
        // The mode is part of the name because both protocols have steps with the same text.
        const auto name = fmt::format("{} {}", row.state.mode(), row.state);
        EXPECT_EQ(isValid(row.state), row.valid) << name;
        EXPECT_EQ(isRunning(row.state), row.running) << name;
        EXPECT_EQ(isInterruptible(row.state), row.interruptible) << name;
        EXPECT_EQ(canChangeSettings(row.state), row.settings) << name;
        EXPECT_EQ(hasLocalTree(row.state), row.localTree) << name;
        EXPECT_EQ(canRollBackEntry(row.state), row.rollBack) << name;
        // This needs no column: only step 0, which is Ready in both protocols, counts as first.
        EXPECT_EQ(isFirst(row.state), row.state.step() == 0) << name;
    }
}

// GoogleTest runs suites whose names end in DeathTest before the others. The second argument of
// EXPECT_DEATH is a pattern matched against what the dying process wrote to stderr.
TEST(SyncStateDeathTest, WrongProtocolAndPastTheEnd)
{
    EXPECT_DEATH((void)State(G::Ready).sync1_5(), "sync1_5");
    EXPECT_DEATH((void)State(S::Ready).gentree(), "gentree");
    EXPECT_DEATH((void)next(last(SyncMode::Sync1_5)), "next");
}

TEST(SyncValues, DiskStateAndStatus)
{
    // Each limit belongs to the lower state: 67108864 is still Blocked and one more is Full,
    // 402653184 is still Full and one more is Normal.
    EXPECT_EQ(diskStateFor(67108864), DiskState::Blocked);
    EXPECT_EQ(diskStateFor(67108865), DiskState::Full);
    EXPECT_EQ(diskStateFor(402653184), DiskState::Full);
    EXPECT_EQ(diskStateFor(402653185), DiskState::Normal);
    EXPECT_EQ(fmt::format("{}", DiskState::Full), "DiskState::Full");
    // The s format leaves out the type name that the default format puts in front.
    EXPECT_EQ(fmt::format("{:s}", Status::DiskFull), "DiskFull");
    EXPECT_TRUE(isStopStatus(Status::NetworkError));
    EXPECT_FALSE(isStopStatus(Status::DiskFull));
}

TEST(SyncValues, SettingsLimitsAndText)
{
    Settings settings;
    // The accessors never go below 1 here, so a stored 0 acts like a stored 1. The raw fields keep
    // what was stored.
    for (int stored : {0, 1}) {
        settings.maxLockCountValue = stored;
        settings.maxJobCountValue = stored;
        EXPECT_EQ(settings.maxLockCount(), 1) << stored;
        EXPECT_EQ(settings.maxJobCount(), 1) << stored;
    }
    // The loop left both limits at 1, and the text below expects the defaults, 16 jobs and 64
    // locks.
    settings = Settings();
    settings.cloudRequestedVersion = SchemaVersion::hashOfSchemaV4;
    EXPECT_EQ(toString(settings),
              "Settings {.schemaVersion=SchemaVersion::hashOfHashesV3, "
              ".cloudRequestedVersion=optional(SchemaVersion::hashOfSchemaV4), "
              ".checkMissingHashes=true, .maxJobCount=16, .maxLockCount=64, "
              ".checkAndroidFileIntegrity=false lowResolutionFSModifiedTime=false }");
    Settings other = settings;
    // The rate limit does not appear in the text above but does count for equality, so equal texts
    // do not prove equal settings.
    other.rateLimitDuration = 1;
    EXPECT_FALSE(other == settings);
}

ExecuteRequest::IdSet ids(std::initializer_list<const char *> texts)
{
    ExecuteRequest::IdSet set;
    for (const char *text : texts)
        set.insert(entry::Id(text));
    return set;
}

// An empty list leaves toSync empty, which merge() takes as a request for the whole library and
// not as a request for nothing.
ExecuteRequest syncOf(std::initializer_list<const char *> texts)
{
    ExecuteRequest request;
    request.toSync = ids(texts);
    return request;
}

TEST(SyncExecuteRequest, Merge)
{
    struct Row
    {
        const char *name;
        std::vector<ExecuteRequest> requests;
        ExecuteRequest::IdSet toSync;
        bool wholeLibrary;
        // The ids returned by the last merge of the row, not those collected over all of them.
        ExecuteRequest::IdSet cancelled;
    };
    ExecuteRequest archiveA;
    // toSync stays empty here, so merging this request also asks for the whole library, as the
    // last row of the table shows.
    archiveA.toArchive = ids({"a"});
    ExecuteRequest unarchiveA;
    unarchiveA.toUnarchive = ids({"a"});
    ExecuteRequest logout = syncOf({"x"});
    logout.isLogout = true;

    const std::vector<Row> rows = {
        {"entries into nothing pending is minimal", {syncOf({"a"})}, ids({"a"}), false, {}},
        {"entries add up", {syncOf({"a"}), syncOf({"b"})}, ids({"a", "b"}), false, {}},
        {"whole library widens", {syncOf({"a"}), syncOf({})}, {}, true, {}},
        // A pending sync of the whole library is not narrowed by a later request for some.
        {"whole library stays whole", {syncOf({}), syncOf({"a"})}, {}, true, {}},
        {"logout clears", {syncOf({"a"}), logout}, {}, true, {}},
        {"archive then unarchive cancel", {archiveA, unarchiveA}, {}, true, ids({"a"})},
    };
    for (const Row &row : rows) {
        ExecuteRequest pending;
        ExecuteRequest::IdSet cancelled;
        // Each merge overwrites the result, so only the answer to the last request is compared.
        for (const ExecuteRequest &request : row.requests)
            cancelled = pending.merge(request);
        EXPECT_EQ(pending.toSync, row.toSync) << row.name;
        EXPECT_EQ(pending.wholeLibrary, row.wholeLibrary) << row.name;
        EXPECT_EQ(cancelled, row.cancelled) << row.name;
        // Even the row whose archive and unarchive cancel out still has a sync of the whole
        // library pending.
        EXPECT_FALSE(pending.isEmpty()) << row.name;
    }

    // The table compares only the returned ids. This shows that the cancelled id also leaves both
    // pending sets.
    ExecuteRequest pending;
    pending.merge(archiveA);
    pending.merge(unarchiveA);
    EXPECT_TRUE(pending.toArchive.empty());
    EXPECT_TRUE(pending.toUnarchive.empty());
}

} // namespace
