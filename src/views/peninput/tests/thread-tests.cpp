/*
 * Checks how strokes travel from a digitizer queue through the pen thread to an input handler and
 * on to the framebuffer. The tests build a fixture, give handlers a region, publish them with a
 * blocking routing call, feed samples and then wait for the queue to drain before reading results.
 * That order matters: regions are taken when the routing runs, and the recorded calls are complete
 * only after the wait. The cases cover choosing a handler, dropping strokes, batching, display
 * hints and a handler that disappears in mid-stroke.
 */
#include "common/test-framebuffer.h"
#include "peninput/digitizer.h"
#include "peninput/peninputfilter.h"
#include "peninput/peninputthread.h"
#include "recording-handler.h"
#include "testsupport/category-log.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using eptest::TestFramebuffer;
using pentest::RecordingHandler;

namespace {

struct PenThreadFixture
{
    PenThreadFixture() : framebuffer(QSize(300, 200)) { thread.setDigitizer(&digitizer); }

    // One whole stroke from the producer, ended.
    void stroke(std::initializer_list<PenPoint> points, int tool = 0)
    {
        // The list must hold at least one sample, since the first is dereferenced unconditionally;
        // a single sample gives a stroke that begins and ends with no append.
        auto it = points.begin();
        digitizer.beginStroke(*it, tool);
        for (++it; it != points.end(); ++it)
            digitizer.appendPoint(*it);
        digitizer.endStroke();
    }
    void route(QList<PenInputHandler *> handlers)
    {
        // Blocking, so the new routing is in force when this returns and a later stroke cannot
        // overtake it. It must be called from a thread other than the one the pen thread object
        // lives in, or it deadlocks.
        QMetaObject::invokeMethod(&thread, "updateInputs", Qt::BlockingQueuedConnection,
                                  Q_ARG(QList<PenInputHandler *>, handlers));
    }
    // Waits until the pen thread has worked through the queue.
    bool idle()
    {
        // An empty queue alone does not prove that the last stroke's handling has returned. The
        // empty blocking call does, because it runs only once the pen thread is back in its event
        // loop. A timeout after 5 s gives false and skips that call.
        return QTest::qWaitFor([&] { return !digitizer.hasStrokes(); }, 5000)
            && QMetaObject::invokeMethod(
                   &thread, [] {}, Qt::BlockingQueuedConnection);
    }
    std::vector<TestFramebuffer::Swap> swaps()
    {
        // Swaps are recorded under this mutex, so the caller gets a copy to inspect without
        // holding the lock.
        std::lock_guard lock(framebuffer.mutex);
        return framebuffer.swaps;
    }

    TestFramebuffer framebuffer;
    Digitizer digitizer;
    // Declared last so that it is destroyed first, while the digitizer it points to still exists.
    PenInputThread thread;
};

TEST(PenInputThread, StrokeOutsideEveryRegionIsDroppedAlone)
{
    PenThreadFixture pen;
    RecordingHandler handler;
    handler.setPendingRegion(QRegion(0, 0, 100, 100));
    pen.route({&handler});
    qztest::CategoryLogCapture log("qz.peninput");
    pen.stroke({{150.7f, 20.2f, 0.5f, 0, 0}, {151, 21, 0.5f, 0, 0}});
    pen.stroke({{10, 10, 0.5f, 0, 0}, {11, 11, 0.5f, 0, 0}});
    ASSERT_TRUE(pen.idle());
    // The position is that of the first sample with its fraction cut off: 150.7, 20.2 is reported
    // as 150 20. One message is expected for the stroke, not one per sample.
    EXPECT_EQ(log.messages(QtWarningMsg), QStringList({"No input surface at position: 150 20"}));
    EXPECT_EQ(handler.points, 2) << "the stroke queued behind it is drawn";
    EXPECT_EQ(pen.thread.activeHandler(), &handler);
    // Discarding must end with the dropped stroke, otherwise the next one would be lost as well.
    EXPECT_FALSE(pen.digitizer.isDiscarding());
}

TEST(PenInputThread, RoutesByTheFirstSample)
{
    struct Row
    {
        const char *name;
        PenPoint first;
        // Expected sample counts; the strokes have two samples, so a handler sees 2 or 0.
        int toFirst;
        int toSecond;
    };
    // The regions cover 0 to 99 and 50 to 149 on both axes, so 60,60 lies in both, 120,120 only in
    // the second, and x = 190 is beyond either.
    const std::vector<Row> rows = {
        {"only the first", {10, 10, 0.5f, 0, 0}, 2, 0},
        {"overlap: the earlier entry wins", {60, 60, 0.5f, 0, 0}, 2, 0},
        {"only the second", {120, 120, 0.5f, 0, 0}, 0, 2},
        {"neither", {190, 10, 0.5f, 0, 0}, 0, 0},
    };
    for (const Row &row : rows) {
        PenThreadFixture pen;
        RecordingHandler first;
        RecordingHandler second;
        first.setPendingRegion(QRegion(0, 0, 100, 100));
        second.setPendingRegion(QRegion(50, 50, 100, 100));
        pen.route({&first, &second});
        // The region is the one the handler had when the routing came.
        first.setPendingRegion(QRegion());
        pen.stroke({row.first, {row.first.x + 1, row.first.y, 0.5f, 0, 0}});
        ASSERT_TRUE(pen.idle()) << row.name;
        EXPECT_EQ(first.points, row.toFirst) << row.name;
        EXPECT_EQ(second.points, row.toSecond) << row.name;
    }
}

TEST(PenInputThread, EmptyRoutingDropsEveryStroke)
{
    PenThreadFixture pen;
    RecordingHandler handler;
    handler.setPendingRegion(QRegion(0, 0, 300, 200));
    pen.route({&handler});
    // The empty list replaces the earlier routing rather than adding to it, although the handler's
    // region would still match both strokes.
    pen.route({});
    EXPECT_TRUE(pen.thread.inputs().isEmpty());
    pen.stroke({{10, 10, 0.5f, 0, 0}});
    pen.stroke({{20, 20, 0.5f, 0, 0}});
    ASSERT_TRUE(pen.idle());
    EXPECT_EQ(handler.points, 0);
    EXPECT_EQ(pen.thread.activeHandler(), nullptr);
}

TEST(PenInputThread, OneBatchStroke)
{
    PenThreadFixture pen;
    PenInputFilter filter;
    pen.thread.setFilter(&filter);
    RecordingHandler handler;
    handler.setPendingRegion(QRegion(0, 0, 300, 200));
    handler.mainThreadLocked = false;
    pen.route({&handler});
    QSignalSpy active(&pen.thread, &PenInputThread::active);
    pen.stroke({{10, 10, 0.5f, 0.2f, 0}, {11, 10, 0.5f, 0.2f, 0}}, Digitizer::kEraserTool);
    // The expected pressures move 0.3 of the way from the previous value to the sample: 0.3 * 0.5
    // = 0.15, then 0.15 + 0.3 * (0.5 - 0.15) = 0.255. Tilt passes through unchanged.
    ASSERT_TRUE(pen.idle());
    // The first sample twice: reset (no pressure) for the start, filtered as the first point.
    EXPECT_EQ(handler.calls(),
              QStringList({"begin 10,10 p0", "point 10,10 p0.15 t0.2,0",
                           "point 11,10 p0.255 t0.2,0", "end", "finalize"}));
    EXPECT_TRUE(handler.eraserTip);
    EXPECT_EQ(pen.framebuffer.flushes, 2) << "after the batch and after finalize";
    EXPECT_TRUE(pen.swaps().empty()) << "the GUI thread was not held: nothing pushed";
    EXPECT_EQ(active.count(), 0);
}

TEST(PenInputThread, HeldStrokePushesEveryBatch)
{
    PenThreadFixture pen;
    RecordingHandler handler;
    handler.setPendingRegion(QRegion(0, 0, 300, 200));
    pen.route({&handler});
    QSignalSpy active(&pen.thread, &PenInputThread::active);
    // The producer has a thread of its own: the stroke holds the GUI thread until it ends.
    std::thread producer([&] {
        pen.digitizer.beginStroke({10, 10, 0.5f, 0, 0}, 0);
        // Holding back the next sample until this one is handled keeps them in separate batches;
        // appended together they could merge and the swap count below would fall short.
        while (handler.points < 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pen.digitizer.appendPoint({20, 10, 0.5f, 0, 0});
        while (handler.points < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pen.digitizer.appendPoint({30, 10, 0.5f, 0, 0});
        pen.digitizer.endStroke();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler.points == 3; }, 5000));
    // The third point can be counted before the producer has ended the stroke, so the join comes
    // first and the wait for idle then covers the end and finalize calls.
    producer.join();
    ASSERT_TRUE(pen.idle());
    const auto swaps = pen.swaps();
    ASSERT_EQ(swaps.size(), 3u) << "one per batch";
    EXPECT_EQ(swaps.front().region, QRegion(10, 10, 4, 4));
    for (const auto &swap : swaps)
        EXPECT_EQ(swap.flags, EPFramebuffer::UpdateFlags(EPFramebuffer::UpdateFlag::PenUpdate));
    EXPECT_EQ(swaps.front().map.region(Pen), QRegion(10, 10, 4, 4));
    // One push per batch and one between end and finalize, whose rectangle is empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return active.count() == 4; }, 2000));
    EXPECT_EQ(pen.framebuffer.flushes, 1);
    const QStringList calls = handler.calls();
    EXPECT_EQ(calls.mid(calls.size() - 2), QStringList({"end", "finalize"}));
}

TEST(PenInputThread, BlackOrWhiteInkIsHintedToThePanel)
{
    struct Row
    {
        const char *name;
        Line::Tool tool;
        Line::Color color;
        int flags;
    };
    // The black fineliner's 10 is the 2 of the other rows with one more bit, 8, set.
    const std::vector<Row> rows = {
        {"black fineliner", Line::Fineliner, Line::Black, 10},
        {"blue fineliner", Line::Fineliner, Line::Blue, 2},
        {"eraser", Line::Eraser, Line::White, 2},
    };
    for (const Row &row : rows) {
        PenThreadFixture pen;
        PenInputLineHandler handler;
        handler.setLineTool(row.tool);
        handler.setLineColor(row.color);
        handler.setPendingRegion(QRegion(0, 0, 300, 200));
        pen.route({&handler});
        pen.stroke({{10, 10, 0.5f, 0, 0}, {40, 12, 0.5f, 0, 0}, {80, 14, 0.5f, 0, 0}});
        ASSERT_TRUE(pen.idle()) << row.name;
        const auto swaps = pen.swaps();
        // Stops here when nothing was pushed, since front() on an empty vector is undefined.
        ASSERT_FALSE(swaps.empty()) << row.name;
        EXPECT_EQ(swaps.front().flags.toInt(), row.flags) << row.name;
    }
}

TEST(PenInputThread, HandlerDestroyedDuringItsStroke)
{
    PenThreadFixture pen;
    // Held by pointer so that the test can destroy it while its stroke is still open.
    auto handler = std::make_unique<RecordingHandler>();
    handler->setPendingRegion(QRegion(0, 0, 300, 200));
    handler->mainThreadLocked = false;
    pen.route({handler.get()});
    pen.digitizer.beginStroke({10, 10, 0.5f, 0, 0}, 0);
    // Waits without handling events, so that the GUI thread is not held meanwhile.
    while (handler->points < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The count can rise before the pen thread has left the handler's method; the pause gives it
    // time to do so before the handler is deleted.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    handler.reset();
    // The rest of the stroke arrives with no handler left and must still be drained from the
    // queue, or idle() would time out.
    pen.digitizer.appendPoint({20, 10, 0.5f, 0, 0});
    pen.digitizer.endStroke();
    ASSERT_TRUE(pen.idle());
    // Destroying the handler removes it both as the active one and from the routing, without a new
    // routing call.
    EXPECT_EQ(pen.thread.activeHandler(), nullptr);
    EXPECT_TRUE(pen.thread.inputs().isEmpty());
}

} // namespace
