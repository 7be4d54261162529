// A desktop-mode surface in a window: the mouse draws a line that the window shows, a tap
// leaves a dot, and a brisk straight drag leaves no white inside the stroke, live or drawn
// again from the line.

#include "peninput/peninputsurface.h"

#include "scene/render/strokerenderer.h"

#include <QLineF>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(PenInputSurfaceWindow, MouseStrokeIsShownAndEmittedAsALine)
{
    QQuickWindow window;
    window.resize(120, 80);
    window.setColor(Qt::white);
    PenInputLineHandler handler;
    handler.setLineThickness(3);
    auto *surface = new PenInputSurface(window.contentItem());
    surface->setSize(QSizeF(120, 80));
    surface->setHandler(&handler);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy strokes(&handler, &PenInputLineHandler::stroke);
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(10, 40));
    for (int x = 15; x <= 110; x += 5)
        QTest::mouseMove(&window, QPoint(x, 40));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(110, 40));
    ASSERT_EQ(strokes.count(), 1);
    const Line line = strokes[0][0].value<Line>();
    EXPECT_EQ(line.tool(), Line::Fineliner);
    EXPECT_GE(line.pointCount(), 20);
    QImage shown;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shown = window.grabWindow();
            return qGray(shown.pixel(60, 40)) < 100;
        },
        3000));
    EXPECT_EQ(qGray(shown.pixel(60, 10)), 255);
}

// A white window with a desktop-mode surface over all of it, whose handler draws with the
// page's ballpoint, through the view transform; the stroke the mouse made in it.
struct BallpointWindow
{
    BallpointWindow(QSize size, const QTransform &view) : view(view)
    {
        window.resize(size);
        window.setColor(Qt::white);
        handler.setLineTool(Line::Ballpointv2);
        handler.setLineThickness(2);
        surface = new PenInputSurface(window.contentItem());
        surface->setSize(QSizeF(size));
        surface->setHandler(&handler);
        surface->setTransform(view);
        window.show();
    }
    // The stroke as drawn again from its points into a white picture of the window's size,
    // as the tiles and the exports draw it.
    QImage drawnAgain(const Line &line) const
    {
        QImage again(window.size(), QImage::Format_ARGB32_Premultiplied);
        again.fill(Qt::white);
        {
            // The last piece lands when the renderer goes.
            StrokeRenderer renderer(again, view, again.rect());
            renderer.drawLine(line, 1);
        }
        return again;
    }

    QTransform view;
    QQuickWindow window;
    PenInputLineHandler handler;
    PenInputSurface *surface = nullptr;
};

// A click, or a press held without moving, leaves a dot as a pen's tap does: in the live ink
// and drawn again from the line.
TEST(PenInputSurfaceWindow, ATapLeavesADot)
{
    const struct
    {
        const char *name;
        int heldMs;
    } rows[] = {{"click", 0}, {"press held", 300}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        BallpointWindow drawing(QSize(120, 80), QTransform());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&drawing.window));
        QSignalSpy strokes(&drawing.handler, &PenInputLineHandler::stroke);

        const QPoint at(60, 40);
        QTest::mousePress(&drawing.window, Qt::LeftButton, {}, at);
        QTest::qWait(row.heldMs);
        QTest::mouseRelease(&drawing.window, Qt::LeftButton, {}, at);
        ASSERT_EQ(strokes.count(), 1);
        const Line line = strokes[0][0].value<Line>();
        ASSERT_FALSE(line.points.isEmpty());
        // Within a pixel of where the button went down.
        EXPECT_LT(QLineF(line.boundingRect().center(), at).length(), 1.0);

        const auto dotAt = [&](const QImage &image) {
            int dark = 0;
            for (int y = at.y() - 3; y <= at.y() + 3; ++y) {
                for (int x = at.x() - 3; x <= at.x() + 3; ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    dark += qAlpha(pixel) > 128 && qGray(pixel) < 128 ? 1 : 0;
                }
            }
            return dark;
        };
        EXPECT_GE(dotAt(drawing.surface->image()), 4) << "live";
        EXPECT_GE(dotAt(drawing.drawnAgain(line)), 4) << "drawn from the line";
    }
}

// The white pixels of a straight stroke from `from` to `to` drawn `width` pixels wide:
// those whose centre lies nearer the centre line than half the width less a pixel's reach.
int whiteInside(const QImage &image, QPointF from, QPointF to, double width)
{
    const double inside = width / 2 - 0.6;
    int white = 0;
    for (int x = int(from.x()) + 4; x < int(to.x()) - 4; ++x) {
        const double t = (x + 0.5 - from.x()) / (to.x() - from.x());
        const double centre = from.y() + t * (to.y() - from.y());
        bool ink = false;
        for (int y = int(centre) - 4; y <= int(centre) + 4; ++y) {
            const QRgb pixel = image.pixel(x, y);
            const bool dark = qAlpha(pixel) > 128 && qGray(pixel) < 128;
            ink = ink || dark;
            if (!dark && std::fabs(y + 0.5 - centre) < inside)
                ++white;
        }
        if (!ink)
            ++white;
    }
    return white;
}

// A drag with the mouse reports a position every 20 pixels or so; the ballpoint's grain must
// not open where the stroke is long enough to reach its peaks (a little past 500 page pixels
// from the start), neither in the live ink nor in the stroke drawn again from its points, as
// the tiles and the exports draw it.
TEST(PenInputSurfaceWindow, ABriskStraightDragLeavesNoWhiteInsideTheStroke)
{
    const struct
    {
        const char *name;
        double scale;
    } rows[] = {{"page pixels", 1.0}, {"zoomed out", 0.6}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        BallpointWindow drawing(
            QSize(1000, 160), QTransform::fromTranslate(31.5, -12.25).scale(row.scale, row.scale));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&drawing.window));
        QSignalSpy strokes(&drawing.handler, &PenInputLineHandler::stroke);

        const QPoint from(20, 60), to(980, 100);
        QTest::mousePress(&drawing.window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 48; ++i)
            QTest::mouseMove(&drawing.window, from + (to - from) * i / 48);
        QTest::mouseRelease(&drawing.window, Qt::LeftButton, {}, to);
        ASSERT_EQ(strokes.count(), 1);
        const Line line = strokes[0][0].value<Line>();
        ASSERT_FALSE(line.points.isEmpty());
        const double width = line.points.first().width * 0.25 * row.scale;
        EXPECT_EQ(whiteInside(drawing.surface->image(), from, to, width), 0) << "live";
        EXPECT_EQ(whiteInside(drawing.drawnAgain(line), from, to, width), 0)
            << "drawn from the line";
    }
}

} // namespace
