#include "text/textlistmarkers.h"
#include "text/textpainter.h"
#include "text/textparts-test-support.h"

#include "scene/text/paragraphstyle.h"
#include "scene/text/textformats.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

using scene::ParagraphStyle;
using Pixel = std::function<bool(QRgb)>;

// Pictures are judged by where colours lie, never compared whole, so that they hold with any
// font.
bool isInk(QRgb pixel)
{
    return qRed(pixel) < 250 || qGreen(pixel) < 250 || qBlue(pixel) < 250;
}

bool near(QRgb pixel, QColor colour, int tolerance = 8)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance
        && std::abs(qGreen(pixel) - colour.green()) <= tolerance
        && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The light theme's selection, half seen through, over the white page.
const QColor kLightHighlight(174, 219, 255);

// The bounding box of the pixels that match, empty when none does.
QRect matching(const QImage &image, const Pixel &match, const QRect &within = {})
{
    const QRect area = within.isNull() ? image.rect() : within.intersected(image.rect());
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (match(image.pixel(x, y)))
                found = found.united(QRect(x, y, 1, 1));
        }
    }
    return found;
}

double share(const QImage &image, const QRect &area, const Pixel &match)
{
    int count = 0;
    int all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++all;
            count += match(image.pixel(x, y)) ? 1 : 0;
        }
    }
    return all == 0 ? 0 : double(count) / all;
}

bool differs(const QImage &a, const QImage &b, QRect *where)
{
    QRect found;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                found = found.united(QRect(x, y, 1, 1));
        }
    }
    *where = found;
    return !found.isNull();
}

// A painter of a text placed away from the page's corner, so that a drawing that forgets the
// text's origin shows.
struct TextPainterFixture : TextParts
{
    explicit TextPainterFixture(const std::vector<QString> &paragraphs
                                = {QStringLiteral("abc def"), QStringLiteral("ghi")})
    {
        QTextCursor text(&document);
        for (std::size_t i = 0; i < paragraphs.size(); ++i) {
            if (i > 0)
                text.insertBlock();
            text.insertText(paragraphs[i]);
        }
        placement.setPosition(QPointF(60, 40));
    }

    void style(int paragraph, const ParagraphStyle &style)
    {
        QTextCursor cursor(document.findBlockByNumber(paragraph));
        applyParagraphStyle(formats, cursor, style);
        listMarkers.renumber(0);
    }

    TextPainter::Target target(bool selectionAndCursor = true, bool lightTheme = true) const
    {
        const QRectF page(0, 0, kSize.width(), kSize.height());
        return {page, page, selectionAndCursor, lightTheme};
    }

    QImage paint(const TextPainter::Target *target)
    {
        QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        painter.paint(&p, target);
        p.end();
        return image;
    }

    QPointF origin() const { return placement.textOrigin(); }

    // The paragraph's box on the page.
    QRect paragraphBox(int paragraph)
    {
        TextGeometry::ensureDocumentLayout(&document);
        const QTextBlock block = document.findBlockByNumber(paragraph);
        return document.documentLayout()
            ->blockBoundingRect(block)
            .translated(origin())
            .toAlignedRect();
    }

    // The box of the characters from start to end within one line, on the page.
    QRect rangeBox(int start, int end)
    {
        TextGeometry::ensureDocumentLayout(&document);
        const QTextBlock block = document.findBlock(start);
        QTextLayout *layout = block.layout();
        const QTextLine line = layout->lineForTextPosition(start - block.position());
        const double left = line.cursorToX(start - block.position());
        const double right = line.cursorToX(end - block.position());
        return QRectF(left, line.y(), right - left, line.height())
            .translated(layout->position() + origin())
            .toAlignedRect();
    }

    static constexpr QSize kSize {500, 300};
    TextListMarkers listMarkers {document, formats};
    TextPainter painter {document, geometry,    placement,    selection,
                         cursor,   composition, pendingLines, listMarkers};
};

// The text's ink lies in its paragraphs' boxes, each paragraph has some, and a clip or an
// empty text leaves the rest of the page white.
TEST(TextPainter, InkLiesInTheParagraphsPaintedAndNowhereElse)
{
    struct Row
    {
        const char *name;
        std::vector<QString> paragraphs;
        bool withTarget;
        bool clipToFirst;
        std::vector<bool> inked;
    };
    const std::vector<Row> rows = {
        {"for a target",
         {QStringLiteral("abc def"), QStringLiteral("ghi")},
         true,
         false,
         {true, true}},
        {"without a target",
         {QStringLiteral("abc def"), QStringLiteral("ghi")},
         false,
         false,
         {true, true}},
        {"clipped to the first paragraph",
         {QStringLiteral("abc def"), QStringLiteral("ghi")},
         true,
         true,
         {true, false}},
        {"an empty text", {QString()}, true, false, {false}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TextPainterFixture f(row.paragraphs);
        TextPainter::Target target = f.target();
        if (row.clipToFirst)
            target.clip = QRectF(f.paragraphBox(0)).adjusted(0, 0, 0, -1);
        const QImage image = f.paint(row.withTarget ? &target : nullptr);

        QRect text;
        for (std::size_t i = 0; i < row.inked.size(); ++i) {
            const QRect box = f.paragraphBox(int(i));
            text = text.united(box);
            EXPECT_EQ(!matching(image, isInk, box).isNull(), row.inked[i]) << "paragraph " << i;
        }
        const QRect ink = matching(image, isInk);
        if (!ink.isNull()) {
            EXPECT_TRUE(text.adjusted(-2, -2, 2, 2).contains(ink));
        }
    }
}

// A selection is highlighted over exactly its characters, in either order of its ends, in the
// theme's colours, and only for a target that shows the selection.
TEST(TextPainter, TheSelectionHighlightsExactlyItsCharacters)
{
    struct Row
    {
        const char *name;
        std::pair<int, int> selected;
        bool selectionAndCursor;
        bool lightTheme;
        std::pair<int, int> box;
        bool highlighted;
    };
    const std::vector<Row> rows = {
        {"a word", {4, 7}, true, true, {4, 7}, true},
        {"set backwards", {7, 4}, true, true, {4, 7}, true},
        {"within a word", {1, 2}, true, true, {1, 2}, true},
        {"the second paragraph", {9, 11}, true, true, {9, 11}, true},
        {"in the dark theme", {4, 7}, true, false, {4, 7}, true},
        {"not shown for the target", {4, 7}, false, true, {4, 7}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TextPainterFixture f;
        f.selection.set(row.selected.first, row.selected.second);
        const TextPainter::Target target = f.target(row.selectionAndCursor, row.lightTheme);
        const QImage image = f.paint(&target);

        const QRect box = f.rangeBox(row.box.first, row.box.second);
        // The highlight's colour behind the text, and the text's colour over it.
        const Pixel background = row.lightTheme
            ? Pixel([](QRgb p) { return near(p, kLightHighlight); })
            : Pixel([](QRgb p) { return near(p, Qt::black); });
        const Pixel letters = row.lightTheme ? Pixel([](QRgb p) { return near(p, Qt::black, 60); })
                                             : Pixel([](QRgb p) { return near(p, Qt::white, 60); });
        if (!row.highlighted) {
            EXPECT_TRUE(matching(image, [](QRgb p) { return near(p, kLightHighlight); }).isNull());
            continue;
        }
        EXPECT_GT(share(image, box, background), 0.5);
        EXPECT_FALSE(matching(image, letters, box.adjusted(1, 1, -1, -1)).isNull());
        if (row.lightTheme) {
            EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(matching(image, background)));
        } else {
            // Outside the highlight the dark theme's black is only the text's own ink.
            const QRect line = f.paragraphBox(f.document.findBlock(row.box.first).blockNumber());
            const QRect before(line.left(), box.top(), box.left() - line.left() - 1, box.height());
            EXPECT_LT(share(image, before, background), 0.3);
        }
    }
}

// The cursor is drawn where it stands, on a line of the text or on a pending line below it,
// and only when it is shown for a target that asks for it.
TEST(TextPainter, TheCursorIsDrawnWhereItStands)
{
    struct Row
    {
        const char *name;
        std::vector<QString> paragraphs;
        int index;
        int pendingLines;
        bool visible;
        bool selectionAndCursor;
        bool drawn;
    };
    const std::vector<Row> rows = {
        {"in a word", {QStringLiteral("abc def"), QStringLiteral("ghi")}, 5, 0, true, true, true},
        {"at the end", {QStringLiteral("abc def"), QStringLiteral("ghi")}, 11, 0, true, true, true},
        {"on a pending line",
         {QStringLiteral("abc def"), QStringLiteral("ghi")},
         11,
         2,
         true,
         true,
         true},
        {"in an empty text", {QString()}, 0, 0, true, true, true},
        {"hidden", {QStringLiteral("abc def"), QStringLiteral("ghi")}, 5, 0, false, true, false},
        {"not shown for the target",
         {QStringLiteral("abc def"), QStringLiteral("ghi")},
         5,
         0,
         true,
         false,
         false},
        {"nowhere", {QStringLiteral("abc def"), QStringLiteral("ghi")}, -1, 0, true, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TextPainterFixture f(row.paragraphs);
        const TextPainter::Target target = f.target(row.selectionAndCursor);
        const QImage without = f.paint(&target);
        f.cursor.place(row.index, row.pendingLines);
        f.cursor.setVisible(row.visible);
        const QImage with = f.paint(&target);

        QRect changed;
        ASSERT_EQ(differs(without, with, &changed), row.drawn);
        if (!row.drawn)
            continue;
        const SceneTextItem::LineGeometry line = f.geometry.lineGeometry(row.index, 1);
        const QRect expected = QRectF(line.point.x() - 2, line.point.y() - line.ascent - 2, 6,
                                      line.ascent + line.descent + 4)
                                   .toAlignedRect();
        EXPECT_TRUE(expected.contains(changed)) << changed.x() << "," << changed.y() << " "
                                                << changed.width() << "x" << changed.height();
        EXPECT_GT(changed.height(), line.ascent / 2);
        if (row.pendingLines > 0) {
            EXPECT_GT(changed.top(), f.paragraphBox(f.document.blockCount() - 1).bottom());
        }
    }
}

// A list paragraph's marker stands in the indent before its text, within its own paragraph,
// and only when the paragraph reaches into the target.
TEST(TextPainter, AListParagraphsMarkerStandsBeforeItsText)
{
    struct Row
    {
        const char *name;
        ParagraphStyle style;
        int listed;
        // The paragraph the target's page area is on.
        int shown;
        bool marked;
    };
    const std::vector<Row> rows = {
        {"a bullet", ParagraphStyle::bulletpoint(), 1, 1, true},
        {"a number", ParagraphStyle::numberedList(), 1, 1, true},
        {"an unchecked box", ParagraphStyle::checkboxUnchecked(), 1, 1, true},
        {"a checked box", ParagraphStyle::checkboxChecked(), 1, 1, true},
        {"a bullet far down, shown", ParagraphStyle::bulletpoint(), 5, 5, true},
        {"a bullet outside the target", ParagraphStyle::bulletpoint(), 5, 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TextPainterFixture f({QStringLiteral("abc"), QStringLiteral("def"), QStringLiteral("ghi"),
                              QStringLiteral("jkl"), QStringLiteral("mno"), QStringLiteral("pqr")});
        f.style(row.listed, row.style);
        const QRect paragraph = f.paragraphBox(row.listed);
        const QRect shown = f.paragraphBox(row.shown);
        TextPainter::Target target = f.target(false);
        target.sceneRect = QRectF(shown.left(), shown.top(), shown.width(), 1);
        const QImage image = f.paint(&target);

        // Left of the paragraph's first letter, on the paragraph's lines.
        const int start = f.document.findBlockByNumber(row.listed).position();
        const QRect text = f.rangeBox(start, start + 1);
        const QRect indent(paragraph.left(), paragraph.top(), text.left() - paragraph.left() - 1,
                           paragraph.height());
        ASSERT_GT(indent.width(), 0);
        EXPECT_EQ(!matching(image, isInk, indent).isNull(), row.marked);
        // The text is drawn whether or not its marker is.
        EXPECT_FALSE(matching(image, isInk, text).isNull());
    }
}

} // namespace
