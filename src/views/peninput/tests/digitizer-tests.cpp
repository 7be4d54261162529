/*
 * Tests the queue that carries pen samples from the thread that produces them to the one that
 * draws them, and the filter that smooths them. beginStroke, appendPoint and endStroke fill the
 * queue in that order; takePoints empties the oldest stroke batch by batch and tells through its
 * argument whether that stroke is over. An ended stroke leaves once its last samples are taken,
 * and the next one becomes current. The filter keeps its previous output, so its results depend on
 * the order of the samples.
 */
#include "peninput/digitizer.h"
#include "peninput/peninputfilter.h"
#include "testsupport/category-log.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(Digitizer, TakePointsHandsOutAStrokeBatchByBatch)
{
    Digitizer digitizer;
    QSignalSpy pending(&digitizer, &Digitizer::strokePending);
    // strokePending announces a new stroke, not a new sample: after this call and the append
    // below, the count is still one.
    digitizer.beginStroke({1, 1, 0.5f, 0, 0}, Digitizer::kEraserTool);
    digitizer.appendPoint({2, 2, 0.5f, 0, 0});
    EXPECT_EQ(pending.count(), 1);
    EXPECT_TRUE(digitizer.currentStrokeIsEraser());
    EXPECT_EQ(digitizer.peekNextPoint().x, 1);

    // Starts as true so that the check below proves that takePoints writes false for a stroke
    // still open.
    bool ended = true;
    QList<PenPoint> batch = digitizer.takePoints(ended);
    EXPECT_EQ(batch.size(), 2);
    EXPECT_FALSE(ended);
    EXPECT_EQ(digitizer.peekNextPoint().x, -1) << "nothing pending: the default point";

    // The pen thread waits for the producer.
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        digitizer.appendPoint({3, 3, 0.5f, 0, 0});
        digitizer.endStroke();
        digitizer.beginStroke({9, 9, 0.1f, 0, 0}, 0);
    });
    batch = digitizer.takePoints(ended);
    EXPECT_EQ(batch.size(), 1);
    // After the join the second stroke is certain to be queued and the first to have ended, so the
    // takePoints call below cannot block.
    producer.join();
    if (!ended) {
        // The wait may have ended with the sample, before the pen lifted.
        batch = digitizer.takePoints(ended);
        EXPECT_TRUE(batch.isEmpty());
    }
    EXPECT_TRUE(ended);
    ASSERT_TRUE(digitizer.hasStrokes());
    EXPECT_FALSE(digitizer.currentStrokeIsEraser()) << "the second stroke is the oldest now";
    EXPECT_EQ(digitizer.peekNextPoint().x, 9);
    EXPECT_EQ(pending.count(), 2);

    digitizer.discardStrokes();
    EXPECT_FALSE(digitizer.hasStrokes());
    EXPECT_TRUE(digitizer.isDiscarding());
}

TEST(Digitizer, EndedStrokeYieldsItsLastSamplesAndLeaves)
{
    Digitizer digitizer;
    digitizer.beginStroke({1, 1, 0, 0, 0}, 0);
    digitizer.appendPoint({2, 2, 0, 0, 0});
    digitizer.endStroke();
    // Comes after the end of the stroke and is dropped: the batch holds two samples, not three.
    digitizer.appendPoint({3, 3, 0, 0, 0});
    bool ended = false;
    const QList<PenPoint> batch = digitizer.takePoints(ended);
    EXPECT_EQ(batch.size(), 2);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(digitizer.hasStrokes());
}

TEST(Digitizer, FlagsAndTheirSignals)
{
    Digitizer digitizer;
    EXPECT_EQ(Digitizer::instance(), &digitizer);
    EXPECT_EQ(digitizer.sampleRate(), 200.0);
    QSignalSpy close(&digitizer, &Digitizer::penCloseChanged);
    digitizer.setPenClose(true);
    digitizer.setPenClose(true);
    EXPECT_EQ(close.count(), 1);
    qztest::CategoryLogCapture log("qz.digitizer", true);
    digitizer.setFilterEvents(false);
    digitizer.setFilterEvents(true);
    EXPECT_TRUE(digitizer.filterEvents());
    EXPECT_EQ(log.messages(QtDebugMsg),
              QStringList({"No longer filtering events.", "Now filtering out all events."}));
    digitizer.setStrokeRegion(QRegion(0, 0, 5, 5));
    EXPECT_EQ(digitizer.strokeRegion(), QRegion(0, 0, 5, 5));
}

TEST(PenInputFilter, SmoothsPressureAndTilt)
{
    struct Row
    {
        const char *name;
        PenPoint in;
        float pressure;
        float tiltX;
        float tiltY;
    };
    PenInputFilter filter;
    const PenPoint first = filter.reset({10, 20, 0.5f, 0.2f, -0.1f});
    EXPECT_EQ(first.x, 10);
    EXPECT_EQ(first.y, 20);
    // Pressure starts from zero, whatever the first sample says, while position and tilt pass
    // through reset unchanged.
    EXPECT_EQ(first.pressure, 0.0f);
    EXPECT_EQ(first.tiltX, 0.2f);
    EXPECT_EQ(first.tiltY, -0.1f);
    // 0.7 x the previous value + 0.3 x the new one for pressure; 0.55 and 0.45 for tilt.
    const std::vector<Row> rows = {
        {"same tilt", {11, 21, 0.5f, 0.2f, -0.1f}, 0.15f, 0.2f, -0.1f},
        {"more pressure", {12, 22, 1.0f, 0.2f, -0.1f}, 0.405f, 0.2f, -0.1f},
        {"tilt turns", {13, 23, 1.0f, 0.4f, 0.1f}, 0.5835f, 0.29f, -0.01f},
    };
    // One filter runs through the rows, so each builds on the last. Pressure goes 0.7 x 0 + 0.3 x
    // 0.5 = 0.15, then 0.7 x 0.15 + 0.3 x 1 = 0.405; the last tiltX is 0.55 x 0.2 + 0.45 x 0.4 =
    // 0.29.
    for (const Row &row : rows) {
        const PenPoint out = filter.filter(row.in);
        EXPECT_EQ(out.x, row.in.x) << row.name;
        EXPECT_EQ(out.y, row.in.y) << row.name;
        EXPECT_NEAR(out.pressure, row.pressure, 1e-6) << row.name;
        EXPECT_NEAR(out.tiltX, row.tiltX, 1e-6) << row.name;
        EXPECT_NEAR(out.tiltY, row.tiltY, 1e-6) << row.name;
    }
}

} // namespace
