/*
 * Checks which part of the item the painter marks for repainting, and that its facade setter
 * signals. Each row acts on a new painter of fixed size, because marked areas add up until a paint
 * clears them.
 */
#include "screenshare_client/painter.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// The areas an update or a pen move marks for repainting, in item pixels.
TEST(ScreenSharePainter, marksWhatUpdatesAndPenMovesTouch)
{
    // A null QRect in dirty stands for nothing marked.
    struct Row
    {
        const char *name;
        int bufferHeight;
        std::function<void(screenshare::Painter &)> act;
        QRect dirty;
    };
    const std::vector<Row> rows {
        {"no buffer height: an update marks nothing", 0,
         [](screenshare::Painter &p) { p.updateFramebuffer(QRect(1, 1, 3, 3)); }, QRect()},
        {"no buffer height: a pen move marks nothing", 0,
         [](screenshare::Painter &p) { p.moveCursor(QPoint(200, 200)); }, QRect()},
        {"half scale rounds outwards", 1000,
         [](screenshare::Painter &p) { p.updateFramebuffer(QRect(1, 1, 3, 3)); },
         QRect(0, 0, 2, 2)},
        {"a pen appearing marks its box with two pixels to spare", 500,
         [](screenshare::Painter &p) { p.moveCursor(QPoint(100, 100)); }, QRect(90, 90, 20, 20)},
        {"a pen leaving marks only its old box", 500,
         [](screenshare::Painter &p) {
             p.moveCursor(QPoint(100, 100));
             // Painting clears the area marked by the pen's arrival, so what remains comes from
             // its leaving for (0, 0), which marks no box of its own.
             p.paint(nullptr);
             p.moveCursor(QPoint(0, 0));
         },
         QRect(90, 90, 20, 20)},
        {"updates unite", 500,
         [](screenshare::Painter &p) {
             // The result is one bounding rectangle, including corners that neither update
             // touched.
             p.updateFramebuffer(QRect(0, 0, 10, 10));
             p.updateFramebuffer(QRect(20, 20, 10, 10));
         },
         QRect(0, 0, 30, 30)},
    };
    for (const Row &row : rows) {
        screenshare::Painter painter;
        painter.setSize(QSizeF(375, 500));
        // Item height over buffer height gives the scale: 500 over 1000 turns the span 1 to 4 into
        // 0.5 to 2, rounded outwards to 0 to 2.
        painter.setBufferHeight(row.bufferHeight);
        row.act(painter);
        EXPECT_EQ(painter.dirty(), row.dirty) << row.name;
    }
}

TEST(ScreenSharePainter, settingTheSameFacadeAgainSignalsAgain)
{
    screenshare::Painter painter;
    QSignalSpy changed(&painter, &screenshare::Painter::screenShareChanged);
    painter.setScreenShare(nullptr);
    painter.setScreenShare(nullptr);
    EXPECT_EQ(changed.size(), 2);
}

} // namespace
