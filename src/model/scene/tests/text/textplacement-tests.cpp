/*
 * Checks how the column width and the origin of a text follow from the asked width, the reflow
 * width and the page's layout preference, and how often its box is repainted. The widths are set
 * first and take effect in relayout(), after which two repaints have been counted in all. A second
 * relayout() with nothing changed returns false and repaints nothing.
 */
#include "text/textplacement.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Layout = SceneTextItem::PreferredLayout;

// A placement over a document, on a page whose layout preference the test sets, counting
// the repaints of the text's box.
struct PlacementFixture
{
    QTextDocument document;
    Layout pageLayout = Layout::None;
    int boundsRepaints = 0;
    // Both callbacks hold this fixture's address, so it must not be copied or moved. They read the
    // page layout when called, which lets a test change it after construction.
    TextPlacement placement {document, [this] { return pageLayout; },
                             [this] { ++boundsRepaints; }};
};

TEST(TextPlacement, ColumnWidthFollowsTheAskedWidthAndThePageLayout)
{
    struct Row
    {
        const char *name;
        Layout layout;
        double requested;
        double reflow;
        double column;
    };
    const std::vector<Row> rows = {
        {"any text takes the width asked", Layout::None, 800, 500, 800},
        {"narrow page, no width asked", Layout::Narrow, 0, 0, 740},
        {"wide page, no width asked", Layout::Wide, 0, 0, 1152},
        {"medium page, no width asked", Layout::Medium, 0, 0, 0},
        {"narrow page, a width asked", Layout::Narrow, 900, 0, 900},
        {"reflow takes the reflow width", Layout::Reflow, 800, 500, 500},
        // Until the scene gives one, a reflowing text keeps the width asked.
        {"reflow width not given yet", Layout::Reflow, 800, 0, 800},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        PlacementFixture fixture;
        fixture.pageLayout = row.layout;
        fixture.placement.setRequestedWidth(row.requested);
        fixture.placement.setReflowWidth(row.reflow);
        EXPECT_TRUE(fixture.placement.relayout());
        EXPECT_EQ(fixture.document.textWidth(), row.column);
        // The old box and the new one.
        EXPECT_EQ(fixture.boundsRepaints, 2);

        EXPECT_FALSE(fixture.placement.relayout());
        EXPECT_EQ(fixture.boundsRepaints, 2);
    }
}

TEST(TextPlacement, ColumnStandsCentredInTheAskedWidth)
{
    PlacementFixture fixture;
    // The asked width starts at 0, so asking for 0 again reports no change.
    EXPECT_FALSE(fixture.placement.setRequestedWidth(0));
    EXPECT_TRUE(fixture.placement.setRequestedWidth(1152));
    fixture.pageLayout = Layout::Reflow;
    fixture.placement.setReflowWidth(652);
    fixture.placement.relayout();
    fixture.boundsRepaints = 0;
    fixture.placement.setPosition(QPointF(-576, 100));
    EXPECT_EQ(fixture.boundsRepaints, 2);
    // Half of the spare width stands left of the column: -576 + (1152 - 652) / 2 = -326.
    EXPECT_EQ(fixture.placement.textOrigin(), QPointF(-326, 100));
}

} // namespace
