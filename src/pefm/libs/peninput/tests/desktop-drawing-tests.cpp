// A desktop-mode surface in a window: the mouse draws a line that the window shows.

#include "peninput/peninputsurface.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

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
    // The scene graph renders once the window is exposed, and the grabs below need its frames.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy strokes(&handler, &PenInputLineHandler::stroke);
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(10, 40));
    // Twenty moves, x = 15, 20 and so on to 110, so the bound of 20 points below holds without
    // counting press and release.
    for (int x = 15; x <= 110; x += 5)
        QTest::mouseMove(&window, QPoint(x, 40));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(110, 40));
    ASSERT_EQ(strokes.count(), 1);
    const Line line = strokes[0][0].value<Line>();
    EXPECT_EQ(line.tool(), Line::Fineliner);
    EXPECT_GE(line.pointCount(), 20);
    QImage shown;
    // The line may reach the window some frames after the release, so the grab is repeated until
    // its middle is dark, for up to 3 seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shown = window.grabWindow();
            return qGray(shown.pixel(60, 40)) < 100;
        },
        3000));
    // Thirty pixels above the stroke the background must still be pure white.
    EXPECT_EQ(qGray(shown.pixel(60, 10)), 255);
}

} // namespace
