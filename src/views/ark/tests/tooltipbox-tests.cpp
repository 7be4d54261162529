/*
 * Checks the tooltip's outline geometry, its change signals and a font helper without opening a
 * window. The outline is computed from size, edge, notch offset and border width, so the tests set
 * those and measure the resulting path.
 */
#include "ark/controls/fontextender.h"
#include "ark/controls/tooltipbox.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace ark::controls;

TEST(TooltipBox, SmallItemHasNoOutline)
{
    TooltipBox box;
    box.setSize(QSizeF(9, 100));
    EXPECT_TRUE(box.outline().isEmpty());
}

// The tip sits at half the width plus the offset, kept at least half a notch (16) from either end.
// For a width of 200, an offset of 500 gives 200 - 16 = 184 and -500 gives 16.
TEST(TooltipBox, NotchStaysOnItsSide)
{
    struct Row
    {
        const char *name;
        double offset;
        double expectedTipX;
    };
    // Body width 200 on the top side, notch 32 wide: centred tip at 100, pushed to either end.
    for (const Row &row :
         {Row {"centred", 0, 100}, Row {"past_right", 500, 184}, Row {"past_left", -500, 16}}) {
        TooltipBox box;
        box.setSize(QSizeF(200, 60));
        box.setPosition(Qt::TopEdge);
        box.setNotchOffset(row.offset);
        const QPainterPath path = box.outline();
        // The tip is the topmost point of the outline.
        EXPECT_NEAR(path.boundingRect().top(), 0, 1e-9) << row.name;
        // Cutting the outline with a band 2 units high leaves just a small triangle around the
        // tip, whose centre gives the tip's x.
        const QRectF tipBand = path.intersected(QPainterPath([] {
                                       QPainterPath band;
                                       band.addRect(0, 0, 200, 2);
                                       return band;
                                   }()))
                                   .boundingRect();
        EXPECT_NEAR(tipBand.center().x(), row.expectedTipX, 1.0) << row.name;
    }
}

TEST(TooltipBox, NoEdgeLeavesTheRightStrip)
{
    TooltipBox box;
    box.setSize(QSizeF(100, 50));
    box.setColor(Qt::black);
    // With no edge set, 16 of the 100 units stay free on the right.
    EXPECT_NEAR(box.outline().boundingRect().right(), 84, 1e-9);
}

TEST(TooltipBox, BorderChangesRepaintAndNotifyOnce)
{
    TooltipBox box;
    QSignalSpy color(&box, &TooltipBox::colorChanged);
    box.setColor(Qt::red);
    box.setColor(Qt::red);
    EXPECT_EQ(color.count(), 1);
    // One colour change emits both the specific signal and the general changed signal, once each.
    QSignalSpy borderColor(box.border(), &TooltipBoxBorder::colorChanged);
    QSignalSpy changed(box.border(), &TooltipBoxBorder::changed);
    box.border()->setColor(Qt::blue);
    EXPECT_EQ(borderColor.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    box.border()->setWidth(2);
    box.setSize(QSizeF(100, 50));
    box.setPosition(Qt::BottomEdge);
    // The outline's centre line runs half the border inside the item; the tip moves in
    // by bw * sqrt(2) / 4.
    const QRectF bounds = box.outline().boundingRect();
    // With a border of 2 the left side lies at 1. The tip at the bottom lies at 50 - 1 - 0.707,
    // about 48.293.
    EXPECT_NEAR(bounds.left(), 1, 1e-9);
    EXPECT_NEAR(bounds.bottom(), 49 - 2 * std::sqrt(2.0) / 4, 1e-6);
}

TEST(FontExtender, AntialiasingSetsOnlyItsBit)
{
    FontExtender extender;
    // Switching antialiasing off before a font is set must still affect the font that arrives
    // later.
    extender.setAntialiasing(false);
    QFont font;
    font.setStyleStrategy(QFont::PreferAntialias);
    extender.setFont(font);
    // 384 is PreferAntialias (128) plus NoAntialias (256). Switching antialiasing back on clears
    // only the 256, so the font's own preference survives.
    EXPECT_EQ(int(extender.font().styleStrategy()), 384);
    QSignalSpy fontChanged(&extender, &FontExtender::fontChanged);
    QSignalSpy aaChanged(&extender, &FontExtender::antialiasingChanged);
    extender.setAntialiasing(true);
    EXPECT_EQ(int(extender.font().styleStrategy()), 128);
    EXPECT_EQ(fontChanged.count(), 1);
    EXPECT_EQ(aaChanged.count(), 1);
    // Setting an equal font emits nothing, so the count stays at 1.
    extender.setFont(extender.font());
    EXPECT_EQ(fontChanged.count(), 1);
}

TEST(ArkUtils, FileExists)
{
    ArkUtils utils;
    EXPECT_FALSE(utils.fileExists({}));
    EXPECT_TRUE(utils.fileExists(":/ark/icons/x"));
    EXPECT_FALSE(utils.fileExists(":/ark/icons/none"));
}

} // namespace
