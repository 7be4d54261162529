/*
 * Feeds job ids and queue sizes to the tracker by hand and checks its flags and signals, with no
 * job really running. An update or a key action is started by setting its job id and ended by a
 * direct jobCompleted call, so those cases need no event loop. The two queue cases depend on the
 * tracker's delay and have to wait in real time.
 */
#include "controller/scenejobtracker.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kWorkingDelayMs = 20;
// A limit, not a sleep: qWaitFor returns as soon as its condition holds, so the full time is spent
// only on a failure.
constexpr int kWaitMs = 30000;

TEST(SceneJobTracker, TheUpdateEndsOnceWithItsOwnJob)
{
    SceneJobTracker jobs(kWorkingDelayMs, nullptr);
    EXPECT_FALSE(jobs.updating());
    jobs.setUpdateJob(5);
    EXPECT_TRUE(jobs.updating());
    // Attached after setUpdateJob, so the counts cover the end of the update and not its start.
    QSignalSpy updating(&jobs, &SceneJobTracker::updatingChanged);
    QSignalSpy updated(&jobs, &SceneJobTracker::updated);
    jobs.jobCompleted(4);
    EXPECT_TRUE(jobs.updating());
    EXPECT_EQ(updated.count(), 0);
    jobs.jobCompleted(5);
    EXPECT_FALSE(jobs.updating());
    EXPECT_EQ(updating.count(), 1);
    EXPECT_EQ(updated.count(), 1);
    // Later jobs still move lastCompletedJob on to 7, but the update has ended and must not be
    // announced a second time.
    jobs.jobCompleted(6);
    jobs.jobCompleted(7);
    EXPECT_EQ(updating.count(), 1);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(jobs.lastCompletedJob(), 7u);
}

TEST(SceneJobTracker, AKeyActionRunsUntilItsLatestJobHasCompleted)
{
    SceneJobTracker jobs(kWorkingDelayMs, nullptr);
    QSignalSpy running(&jobs, &SceneJobTracker::keyActionRunningChanged);
    // Nothing posted (no worker): nothing runs.
    jobs.setPendingKeyActionJob(0);
    EXPECT_FALSE(jobs.keyActionRunning());
    jobs.setPendingKeyActionJob(7);
    // The later id replaces 7 while the action already runs, so no second signal comes. Job 8 is
    // past 7 but short of 9 and ends nothing.
    jobs.setPendingKeyActionJob(9);
    EXPECT_TRUE(jobs.keyActionRunning());
    EXPECT_EQ(running.count(), 1);
    jobs.jobCompleted(8);
    EXPECT_TRUE(jobs.keyActionRunning());
    jobs.jobCompleted(9);
    EXPECT_FALSE(jobs.keyActionRunning());
    EXPECT_EQ(running.count(), 2);
}

TEST(SceneJobTracker, AQueueThatStaysBusyShowsTheWorkingStateUntilItEmpties)
{
    SceneJobTracker jobs(kWorkingDelayMs, nullptr);
    QSignalSpy working(&jobs, &SceneJobTracker::workingChanged);
    jobs.queueSizeChanged(1);
    jobs.queueSizeChanged(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return jobs.working(); }, kWaitMs));
    EXPECT_EQ(working.count(), 1);
    // Growth in the working state announces nothing. The drop to 0 ends the state within the call,
    // which is why no wait stands before the check.
    jobs.queueSizeChanged(3);
    jobs.queueSizeChanged(0);
    EXPECT_FALSE(jobs.working());
    EXPECT_EQ(working.count(), 2);
}

TEST(SceneJobTracker, AQueueEmptiedInTimeNeverShowsTheWorkingState)
{
    SceneJobTracker jobs(kWorkingDelayMs, nullptr);
    QSignalSpy working(&jobs, &SceneJobTracker::workingChanged);
    jobs.queueSizeChanged(1);
    jobs.queueSizeChanged(0);
    // A timer of its own, started after the tracker's and running longer: once it has fired,
    // the tracker's would have too.
    bool later = false;
    QTimer::singleShot(kWorkingDelayMs * 5, [&] { later = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, kWaitMs));
    EXPECT_FALSE(jobs.working());
    EXPECT_EQ(working.count(), 0);
}

} // namespace
