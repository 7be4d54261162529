#include "text/pendinglines.h"
#include "text/scenetextitem-test-support.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>

#include <vector>

namespace {

using scene::ParagraphStyle;

// The cursor on a pending line and the text typed there must stand in the same place: a
// pending line below a paragraph of any style is where the plain paragraph typed on it is
// laid out, and the next pending line is where the plain paragraph after that one is.
TEST_F(SceneTextItemTest, PendingLinesStandWhereTypedPlainParagraphsWould)
{
    struct Row
    {
        const char *name;
        ParagraphStyle above;
    };
    const std::vector<Row> rows = {
        {"plain", ParagraphStyle::paragraph()},
        {"title", ParagraphStyle::title()},
        {"subheading", ParagraphStyle::subheading()},
        {"bullet", ParagraphStyle::bulletpoint()},
        {"checkbox", ParagraphStyle::checkboxUnchecked()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        const PendingLines lines(item->formats());
        const double plainTop = item->formats().blockFormat(ParagraphStyle::paragraph()).topMargin();
        insert(0, "above\nfirst\nsecond");
        setStyle(0, row.above);
        SceneTextItem::ensureDocumentLayout(&layout());
        const QTextBlock above = layout().firstBlock();
        const QTextLine lastLine = above.layout()->lineAt(above.layout()->lineCount() - 1);
        const double first = above.next().layout()->position().y();
        const double second = above.next().next().layout()->position().y();

        // The layout rounds its positions to a 64th of a pixel.
        EXPECT_NEAR(lines.firstLineTop(above, lastLine) + plainTop, first, 1.0 / 32);
        EXPECT_NEAR(lines.lineHeight(), second - first, 1.0 / 32);
    }
}

} // namespace
