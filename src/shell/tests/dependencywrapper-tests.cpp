/*
 * Counts destructor runs of a small service type to check who deletes the service a
 * DependencyWrapper holds. Table rows name the states of two holders, which makeHolder builds
 * before one is move-assigned onto the other. The counts are compared right after the assignment
 * and again once both holders are gone. Further tests cover repeated reads and the process ending
 * on a read without a service.
 */
#include "dependencywrapper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct CountedService
{
    // The counter belongs to the caller and must outlive the service, since the destructor writes
    // through it.
    explicit CountedService(int *deletions) : deletions(deletions) { }
    ~CountedService() { ++*deletions; }
    int *deletions;
};

using Holder = DependencyWrapper<CountedService>;

enum class HolderState { Empty, Owned, Borrowed };

// `deletions` matters only for an owned service, `borrowed` only for a borrowed one.
Holder makeHolder(HolderState state, int *deletions, CountedService *borrowed)
{
    switch (state) {
    case HolderState::Empty:
        return {};
    case HolderState::Owned:
        return Holder(std::make_unique<CountedService>(deletions));
    case HolderState::Borrowed:
        return Holder(borrowed);
    }
    return {};
}

struct MoveRow
{
    std::string name;
    HolderState target;
    HolderState source;
    // Deletions of the target's own object and of the source's object by the assignment.
    int targetDeletedByAssignment;
    bool emptyAfter;
};

TEST(DependencyWrapper, MoveAssignmentReleasesOnlyWhatTheTargetOwned)
{
    const std::vector<MoveRow> rows = {
        {"empty over owned", HolderState::Owned, HolderState::Empty, 1, true},
        {"owned over owned", HolderState::Owned, HolderState::Owned, 1, false},
        {"owned over empty", HolderState::Empty, HolderState::Owned, 0, false},
        {"owned over borrowed", HolderState::Borrowed, HolderState::Owned, 0, false},
        {"borrowed over owned", HolderState::Owned, HolderState::Borrowed, 1, false},
        {"borrowed over borrowed", HolderState::Borrowed, HolderState::Borrowed, 0, false},
    };
    for (const MoveRow &row : rows) {
        SCOPED_TRACE(row.name);
        int targetDeletions = 0;
        int sourceDeletions = 0;
        // The borrowed objects share the counters with the owned ones, so a wrong deletion shows:
        // in "owned over borrowed" the target count would be 1, not 0. Declared outside the inner
        // block, they outlive both holders.
        CountedService borrowedTarget(&targetDeletions);
        CountedService borrowedSource(&sourceDeletions);
        {
            Holder target = makeHolder(row.target, &targetDeletions, &borrowedTarget);
            Holder source = makeHolder(row.source, &sourceDeletions, &borrowedSource);
            target = std::move(source);
            EXPECT_EQ(targetDeletions, row.targetDeletedByAssignment);
            EXPECT_EQ(sourceDeletions, 0);
            EXPECT_TRUE(source.isEmpty());
            EXPECT_EQ(target.isEmpty(), row.emptyAfter);
            if (row.source == HolderState::Borrowed) {
                EXPECT_EQ(target.get(), &borrowedSource);
            }
        }
        // An owned source object dies with the target; a borrowed one stays for its owner.
        EXPECT_EQ(sourceDeletions, row.source == HolderState::Owned ? 1 : 0);
    }
}

TEST(DependencyWrapper, GetReturnsTheSameObjectUntilTheHolderGoes)
{
    int deletions = 0;
    auto service = std::make_unique<CountedService>(&deletions);
    // Read before the move below, which leaves `service` null.
    CountedService *raw = service.get();
    {
        Holder holder(std::move(service));
        EXPECT_EQ(holder.get(), raw);
        EXPECT_EQ(holder.get(), raw);
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(DependencyWrapperDeathTest, ReadingAnEmptyHolderNamesTheCause)
{
    Holder holder;
    // The read runs in a child process, whose error output must contain this text; the test
    // process itself goes on.
    EXPECT_DEATH(holder.get(), "has not been initialized");
}

TEST(DependencyWrapperDeathTest, ANullBorrowedServiceEndsTheProcess)
{
    Holder holder(static_cast<CountedService *>(nullptr));
    EXPECT_DEATH(holder.get(), "");
}

} // namespace
