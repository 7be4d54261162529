/*
 * Drives the line handler directly, without a pen thread or a surface, and checks the line it
 * emits and the pixels it leaves. A stroke runs through beginStroke, addPoint for each sample,
 * endStroke, which emits the line, and finalize, which clears the marks in the pen mask;
 * cancelStroke and stopRendering cut it short. Ink goes into the back buffer of a test
 * framebuffer. The remaining tests cover the rotation found from a transform, the signals and logs
 * of the properties, the lock between threads and the rule for black or white ink.
 */
#include "common/test-framebuffer.h"
#include "peninput/peninputhandler.h"
#include "testsupport/category-log.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using eptest::TestFramebuffer;

namespace {

TEST(PenInputHandler, SetTransformFindsTheRotation)
{
    struct Row
    {
        const char *name;
        QTransform transform;
        float rotation;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Scale and translation do not count towards the rotation: the scaled quarter turn, with 2 and
    // -3 off the diagonal, still gives 90. A mirror image and a NaN on the diagonal both come out
    // as 180.
    const std::vector<Row> rows = {
        {"identity", QTransform(), 0},
        {"quarter turn", QTransform(0, 1, -1, 0, 0, 0), 90},
        {"three quarters", QTransform(0, -1, 1, 0, 0, 0), 270},
        {"half turn", QTransform::fromScale(-1, -1), 180},
        {"mirrored", QTransform::fromScale(1, -1), 180},
        {"translated", QTransform::fromTranslate(30, 40), 0},
        {"quarter turn, scaled", QTransform(0, 2, -3, 0, 5, 5), 90},
        {"nan on the diagonal", QTransform(nan, 0, 0, 1, 0, 0), 180},
    };
    for (const Row &row : rows) {
        PenInputLineHandler handler;
        // Starts from 90 degrees, so that a row expecting 0 cannot pass on the value of a fresh
        // handler.
        handler.setTransform(QTransform(0, 1, -1, 0, 0, 0), {});
        handler.setTransform(row.transform, row.transform.inverted());
        EXPECT_EQ(handler.rotation(), row.rotation) << row.name;
        // A NaN is unequal to itself, so a transform holding one cannot be compared with its own
        // copy.
        if (!std::isnan(row.transform.m11())) {
            EXPECT_EQ(handler.transform(), row.transform) << row.name;
        }
    }
}

TEST(PenInputHandler, UnknownRotationWarnsAndKeepsThePrevious)
{
    PenInputLineHandler handler;
    handler.setTransform(QTransform(0, 1, -1, 0, 0, 0), {});
    qztest::CategoryLogCapture log("default");
    // With entries both on and off the diagonal this is neither an upright nor a quarter-turned
    // transform, so no rotation fits it.
    const QTransform skewed(1, 0.5, 0.5, 1, 0, 0);
    handler.setTransform(skewed, skewed.inverted());
    EXPECT_EQ(handler.rotation(), 90);
    EXPECT_EQ(handler.transform(), skewed) << "the pair is stored all the same";
    ASSERT_EQ(log.messages(QtWarningMsg).size(), 1);
    EXPECT_TRUE(log.messages(QtWarningMsg)[0].startsWith("unknown rotation QTransform("));
}

// A handler and the framebuffer it draws into. The framebuffer is declared first, so it exists
// before the handler and outlives it.
struct StrokeFixture
{
    StrokeFixture() : framebuffer(QSize(300, 200))
    {
        handler.setPendingRegion(QRegion(0, 0, 300, 200));
    }
    // A stroke on this thread from (x0, y) to (x1, y), one sample per pixel.
    Line draw(int x0, int x1, int y, float tiltX = 0)
    {
        QSignalSpy strokes(&handler, &PenInputLineHandler::stroke);
        PenPoint first {float(x0), float(y), 0.5f, tiltX, 0};
        EXPECT_TRUE(handler.beginStroke(first));
        // Both ends are included, and the first position is sent again although beginStroke had
        // it: a stroke from 20 to 120 gives 101 points, so the sample given to beginStroke adds
        // none of its own.
        for (int x = x0; x <= x1; ++x) {
            PenPoint point {float(x), float(y), 0.5f, tiltX, 0};
            handler.addPoint(point);
        }
        handler.endStroke();
        handler.finalize();
        // If no line was emitted, an empty one comes back and the caller's checks fail, rather
        // than the access to the spy.
        return strokes.isEmpty() ? Line() : strokes.takeFirst().at(0).value<Line>();
    }
    TestFramebuffer framebuffer;
    PenInputLineHandler handler;
};

TEST(PenInputLineHandler, StrokeBecomesALineDrawnIntoTheBackBuffer)
{
    StrokeFixture stroke;
    stroke.handler.setLineThickness(2);
    const Line line = stroke.draw(20, 120, 50);
    EXPECT_EQ(line.tool(), Line::Fineliner);
    EXPECT_EQ(line.color, Line::Black);
    EXPECT_EQ(line.pointCount(), 101);
    EXPECT_LT(qGray(stroke.framebuffer.backbuffer()->pixel(70, 50)), 100);
    EXPECT_TRUE(stroke.handler.dirtyRect.contains(QRectF(20, 49, 100, 2)));
    EXPECT_FALSE(stroke.handler.isStrokeActive());
}

TEST(PenInputLineHandler, TransformMapsSamplesIntoLineCoordinates)
{
    StrokeFixture stroke;
    stroke.handler.setTransform(QTransform::fromScale(2, 2), QTransform::fromScale(0.5, 0.5));
    // The stroke takes its transform pair here and keeps it to its end, so a view that changes
    // while the pen is down does not bend the line.
    ASSERT_TRUE(stroke.handler.beginStroke({40, 60, 0.5f, 0, 0}));
    // The next pair waits for the next stroke; the rotation does not.
    stroke.handler.setTransform(QTransform(0, 1, -1, 0, 0, 0), QTransform(0, -1, 1, 0, 0, 0));
    EXPECT_EQ(stroke.handler.rotation(), 90);
    PenPoint point {40, 60, 0.5f, 0, 0};
    stroke.handler.addPoint(point);
    // addPoint rewrites the caller's sample in place through the inverse: 40 x 0.5 = 20 and 60 x
    // 0.5 = 30. A caller that needs the original position must keep a copy.
    EXPECT_EQ(point.x, 20);
    EXPECT_EQ(point.y, 30);
    stroke.handler.endStroke();
    stroke.handler.finalize();
    // Dropped samples are rewritten all the same, with the pair of the stroke.
    PenPoint late {10, 20, 0.5f, 0, 0};
    stroke.handler.addPoint(late);
    EXPECT_EQ(late.x, 5);
    EXPECT_EQ(late.y, 10);
    // The next stroke takes the new pair.
    ASSERT_TRUE(stroke.handler.beginStroke({40, 60, 0.5f, 0, 0}));
    PenPoint turned {40, 60, 0.5f, 0, 0};
    stroke.handler.addPoint(turned);
    // The new inverse swaps the axes and negates one: x becomes the old y, 60, and y the old x
    // negated, -40.
    EXPECT_EQ(turned.x, 60);
    EXPECT_EQ(turned.y, -40);
    stroke.handler.cancelStroke();
}

TEST(PenInputLineHandler, EraserTipChoosesTheEraserLook)
{
    struct Row
    {
        const char *name;
        float tiltX;
        double thickness;
    };
    const float limit = float(PenInputLineHandler::kEraserTiltLimit);
    // The limit itself already counts as tilted. The second row lies a little under it and keeps
    // the full thickness of 2.4; from the limit on it is a quarter of that, 0.6.
    const std::vector<Row> rows = {
        {"upright", 0.0f, 2.4},
        {"just below 20 degrees", std::nextafter(limit, 0.0f) - 1e-4f, 2.4},
        {"20 degrees", limit, 2.4 * 0.25},
        {"steep", 0.8f, 2.4 * 0.25},
    };
    for (const Row &row : rows) {
        StrokeFixture stroke;
        // Must be set before the stroke begins; it overrides the handler's tool and colour, which
        // the fixture leaves at their defaults.
        stroke.handler.eraserTip = true;
        const Line line = stroke.draw(10, 30, 20, row.tiltX);
        EXPECT_EQ(line.tool(), Line::Eraser) << row.name << ": drawn live as a masked eraser";
        EXPECT_EQ(line.color, Line::White) << row.name;
        EXPECT_NEAR(line.thicknessScale(), row.thickness, 1e-6) << row.name;
    }
}

TEST(PenInputLineHandler, LongStrokesStopAtThreeMinutesOfSamples)
{
    PenInputLineHandler defaults;
    TestFramebuffer framebuffer(QSize(300, 200));
    defaults.setPendingRegion(QRegion(0, 0, 300, 200));
    ASSERT_TRUE(defaults.beginStroke({1, 1, 0.5f, 0, 0}));
    // Three minutes are 180 seconds, so 90000 points correspond to 500 samples a second when no
    // rate is set.
    EXPECT_EQ(defaults.maxLivePoints(), 90000);
    defaults.cancelStroke();

    StrokeFixture stroke;
    stroke.handler.setSampleRate(1);
    // At one sample a second three minutes make 180, and the line holds one point more; the rest
    // of the 251 samples are dropped, and the line is emitted all the same.
    EXPECT_EQ(stroke.draw(0, 250, 10).pointCount(), 181);
    stroke.handler.setSampleRate(0);
    EXPECT_EQ(stroke.draw(0, 250, 10).pointCount(), 251) << "no limit";
}

TEST(PenInputLineHandler, PropertiesSignalOnlyTheirOwnChange)
{
    PenInputLineHandler handler;
    QSignalSpy eraserColour(&handler, &PenInputLineHandler::eraserColorChanged);
    QSignalSpy lineColour(&handler, &PenInputLineHandler::lineColorChanged);
    QSignalSpy thickness(&handler, &PenInputLineHandler::lineThicknessChanged);
    qztest::CategoryLogCapture log("qz.peninput", true);
    handler.setEraserColor(Line::Black);
    handler.setEraserColor(Line::Black);
    // Black is already the line colour, so this neither signals nor logs. The colour code set next
    // logs but does not count as a change of the line colour either.
    handler.setLineColor(Line::Black);
    handler.setLineArgbCode(0x12345678);
    handler.setLineThickness(std::numeric_limits<double>::quiet_NaN());
    handler.setLineThickness(std::numeric_limits<double>::quiet_NaN());
    handler.setRightHandMode(true);
    handler.setLineTool(Line::Paintbrushv2);
    EXPECT_EQ(eraserColour.count(), 1);
    EXPECT_EQ(lineColour.count(), 0);
    EXPECT_EQ(thickness.count(), 2) << "a NaN is never equal";
    // Repeating the eraser colour leaves no message, while each NaN thickness leaves one, as with
    // the signals. The colour code is printed in hexadecimal.
    EXPECT_EQ(log.messages(QtDebugMsg),
              QStringList({"set eraser color: Black", "set line color code: 12345678",
                           "set line thickness: nan", "set line thickness: nan",
                           "set right hand mode: true", "set line tool: Paintbrushv2"}));
}

TEST(PenInputLineHandler, PressureSmoothingFollowsTheTool)
{
    PenInputLineHandler handler;
    EXPECT_EQ(handler.pressureSmoothing(), 0.3);
    handler.setLineTool(Line::Paintbrushv2);
    EXPECT_EQ(handler.pressureSmoothing(), 0.1);
    handler.setLineTool(Line::Pencilv2);
    // The smoothing goes back to 0.3 when the brush is put away, so it follows the current tool
    // and does not stick.
    EXPECT_EQ(handler.pressureSmoothing(), 0.3);
}

TEST(PenInputLineHandler, TimeSincePenUpIsZeroDuringAStroke)
{
    StrokeFixture stroke;
    QTest::qWait(30);
    // A handler that has had no stroke yet counts already. The bound is below the 30 ms waited, to
    // allow for coarse timers.
    EXPECT_GE(stroke.handler.timeSincePenUp(), 25u);
    ASSERT_TRUE(stroke.handler.beginStroke({1, 1, 0.5f, 0, 0}));
    QTest::qWait(20);
    EXPECT_EQ(stroke.handler.timeSincePenUp(), 0u);
    stroke.handler.cancelStroke();
    // The stroke lasted about 20 ms, so a value under 15 shows that the count restarts when the
    // stroke is cancelled, not when it began.
    EXPECT_LT(stroke.handler.timeSincePenUp(), 15u);
}

TEST(PenInputLineHandler, PenMaskMarksTheStrokeUntilFinalized)
{
    StrokeFixture stroke;
    QImage mask(300, 200, QImage::Format_Grayscale8);
    // A mask of zeros, so a 0xff found later can only come from the stroke.
    mask.fill(0);
    stroke.framebuffer.setPenMask(mask);
    stroke.handler.setLineThickness(3);
    ASSERT_TRUE(stroke.handler.beginStroke({20, 50, 0.5f, 0, 0}));
    for (int x = 20; x <= 80; ++x) {
        PenPoint point {float(x), 50, 0.5f, 0, 0};
        stroke.handler.addPoint(point);
    }
    stroke.handler.endStroke();
    const QImage *marks = stroke.framebuffer.penMaskBuffer();
    // The marks outlast endStroke. Row 50 is the one the stroke ran along; row 150 is far from it
    // and must stay untouched.
    EXPECT_EQ(marks->constScanLine(50)[50], 0xff);
    EXPECT_EQ(marks->constScanLine(150)[50], 0);
    EXPECT_FALSE(stroke.handler.liveRect().isNull());
    stroke.handler.finalize();
    // finalize takes the marks out again, so code that needs the live area must read it before
    // that call.
    EXPECT_EQ(marks->constScanLine(50)[50], 0);
}

TEST(PenInputLineHandler, WithoutAPenMaskNothingIsMarked)
{
    StrokeFixture stroke;
    // A deep copy, so that drawing into the back buffer later cannot change the picture compared
    // with.
    const QImage before = stroke.framebuffer.backbuffer()->copy();
    ASSERT_TRUE(stroke.handler.beginStroke({20, 50, 0.5f, 0, 0}));
    for (int x = 20; x <= 40; ++x) {
        PenPoint point {float(x), 50, 0.5f, 0, 0};
        stroke.handler.addPoint(point);
    }
    stroke.handler.endStroke();
    EXPECT_TRUE(stroke.handler.liveRect().isNull());
    const QImage drawn = stroke.framebuffer.backbuffer()->copy();
    stroke.handler.finalize();
    // Proves that the stroke drew something; without it the comparison after finalize could pass
    // on a blank buffer.
    EXPECT_NE(drawn, before);
    EXPECT_EQ(*stroke.framebuffer.backbuffer(), drawn) << "finalize changes no pixel";
}

TEST(PenInputLineHandler, StopRenderingIgnoresTheRestOfTheStroke)
{
    StrokeFixture stroke;
    ASSERT_TRUE(stroke.handler.beginStroke({20, 50, 0.5f, 0, 0}));
    for (int x = 20; x <= 30; ++x) {
        PenPoint point {float(x), 50, 0.5f, 0, 0};
        stroke.handler.addPoint(point);
    }
    stroke.handler.stopRendering();
    PenPoint later {60, 50, 0.5f, 0, 0};
    stroke.handler.addPoint(later);
    // Watching from here is early enough, since the line is emitted by endStroke and not while
    // samples arrive.
    QSignalSpy strokes(&stroke.handler, &PenInputLineHandler::stroke);
    stroke.handler.endStroke();
    ASSERT_EQ(strokes.count(), 1);
    // Samples from 20 to 30 make 11 points; the one at 60 came after stopRendering and is missing,
    // yet the line is still emitted.
    EXPECT_EQ(strokes[0][0].value<Line>().pointCount(), 11);
}

TEST(PenInputHandler, LockMainThreadWaitsUntilUnlocked)
{
    PenInputLineHandler handler;
    std::atomic<bool> released {false};
    std::unique_ptr<QThread> unlocker(QThread::create([&] {
        // The flag is set before the unlock, so finding it true after lockMainThread proves that
        // the call waited. A new handler starts out locked: nothing here locks it first.
        QThread::msleep(50);
        released = true;
        handler.unlockMainThread();
    }));
    unlocker->start();
    handler.lockMainThread();
    EXPECT_TRUE(released);
    // A QThread must have finished before it is destroyed, which the unique_ptr does at the end of
    // the test.
    unlocker->wait();
    // Once unlocked, it returns at once.
    handler.lockMainThread();
}

TEST(IsBlackOrWhiteInk, Rule)
{
    struct Row
    {
        const char *name;
        Line::Tool tool;
        Line::Color color;
        quint32 argb;
        bool expected;
    };
    // The eraser fails the rule even in white. The colour code matters only when the colour is
    // ArgbCode: the blue line carries a black code and is still not black ink.
    const std::vector<Row> rows = {
        {"black fineliner", Line::Fineliner, Line::Black, 0xff000000, true},
        {"white marker", Line::Marker, Line::White, 0xff000000, true},
        {"blue fineliner", Line::Fineliner, Line::Blue, 0xff000000, false},
        {"eraser", Line::Eraser, Line::White, 0xff000000, false},
        {"argb white", Line::Fineliner, Line::ArgbCode, 0xffffffff, true},
        {"argb grey", Line::Fineliner, Line::ArgbCode, 0xff808080, false},
    };
    for (const Row &row : rows) {
        LineBuilder builder(row.tool, row.color, 1.0, row.argb);
        EXPECT_EQ(isBlackOrWhiteInk(builder.line()), row.expected) << row.name;
    }
}

} // namespace
