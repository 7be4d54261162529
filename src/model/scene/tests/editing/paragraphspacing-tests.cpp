/*
 * Runs insertSpaceForItems on a table of paragraph lists and compares the paragraphs it leaves,
 * the index and y it returns, and the text after one undo. A row gives its gap as a number of body
 * line heights, which the loop turns into a height before the call. Rows don't depend on one
 * another, because the set-up runs again for each.
 */
#include "editing/editing-test-support.h"

#include "editing/paragraphspacing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using editingtest::EditingTest;

class SpacingTest : public EditingTest
{
protected:
    double lineHeight() const { return text().paragraphHeight(scene::ParagraphStyle::paragraph()); }
};

TEST_F(SpacingTest, GapsOfParagraphs)
{
    struct Row
    {
        const char *name;
        QStringList before;
        int index;
        double lines;
        QStringList after;
        int indexAfter;
    };
    // In the second row 2.5 lines take three empty paragraphs; "abc" and its break end at 4, so
    // "def" starts at 4 + 3 = 7.
    const std::vector<Row> rows = {
        {"nothing at the end of a block",
         {"Paragraph:abc", "Paragraph:d"},
         3,
         0,
         {"Paragraph:abc", "Paragraph:d"},
         4},
        {"a split block keeps the moved text's style",
         {"Title:abcdef"},
         3,
         2.5,
         {"Title:abc", "Paragraph:", "Paragraph:", "Paragraph:", "Title:def"},
         7},
        {"the text end always gets a paragraph after the gap",
         {"Paragraph:ab"},
         2,
         0,
         {"Paragraph:ab", "Paragraph:"},
         3},
        {"an empty paragraph tall enough adds nothing",
         {"Paragraph:a", "Paragraph:", "Paragraph:b"},
         2,
         0.5,
         {"Paragraph:a", "Paragraph:", "Paragraph:b"},
         3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.name << ": at " << row.index << ", " << row.lines << " lines");
        EditingTest::SetUp();
        setParagraphs(row.before);
        const double height = row.lines * lineHeight();
        const ItemSpacing spacing = insertSpaceForItems(text(), row.index, height);
        EXPECT_EQ(paragraphs(), row.after);
        EXPECT_EQ(spacing.indexAfter, row.indexAfter);
        // A row that adds nothing may leave no step, but more than one would defeat the single
        // undo below.
        EXPECT_LE(stack().undoCount(), 1);
        // The items fit between the reference edge and the paragraph after the gap.
        EXPECT_LE(spacing.y + height, text().blockRect(spacing.indexAfter).top() + 0.5);
        stack().undo();
        EXPECT_EQ(paragraphs(), row.before);
    }
}

} // namespace
