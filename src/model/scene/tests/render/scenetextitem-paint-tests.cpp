/*
 * Paints a text item into an image and reads the pixels back to check the selection, the cursor,
 * list markers and input method text. Glyph shapes depend on the font, so the tests take a
 * rectangle from the layout and measure what share of its pixels is dark, white or tinted, instead
 * of comparing whole images. Tests driven by a table call SetUp() again for each row, because the
 * framework runs it only once per test.
 */
#include "text/scenetextitem-test-support.h"

#include "scene/render/scenerendercontext.h"
#include "text/scenetextitem-iterators.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextBlock>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using scene::ParagraphStyle;

// Wide enough for the column, which ends at 20 + 600 = 620.
constexpr QSize kImageSize(640, 400);

// Between this limit and the one in isWhite() lie the blended pixels at glyph edges, which count
// as neither.
bool isDark(QRgb pixel)
{
    return qRed(pixel) < 80 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 230 && qGreen(pixel) > 230 && qBlue(pixel) > 230;
}

// The pixels of rect (clipped to the image) for which the test holds, as a fraction.
double fraction(const QImage &image, const QRect &rect, const std::function<bool(QRgb)> &test)
{
    const QRect area = rect & image.rect();
    // An area without pixels would divide by zero below. Returning 0 also makes a check that
    // expects a fraction of 1 fail when its rectangle misses the image.
    if (area.isEmpty())
        return 0;
    int hits = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence the <=.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            hits += test(image.pixel(x, y)) ? 1 : 0;
    }
    return double(hits) / (area.width() * area.height());
}

// The whole pixels inside rect, shrunk by inset on every side.
QRect inside(const QRectF &rect, int inset)
{
    // Edges are rounded inwards, and the far ones lose one more because QRect's corner points are
    // inclusive. From 10.4 to 20.7 with an inset of 1, this gives 11 + 1 = 12 and 20 - 1 - 1 = 18.
    const int left = static_cast<int>(std::ceil(rect.left())) + inset;
    const int top = static_cast<int>(std::ceil(rect.top())) + inset;
    const int right = static_cast<int>(std::floor(rect.right())) - 1 - inset;
    const int bottom = static_cast<int>(std::floor(rect.bottom())) - 1 - inset;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// A column 600 wide at (20, 10) painted into a white 640 x 400 image whose pixels are page
// units.
class TextPaintTest : public SceneTextItemTest
{
protected:
    void SetUp() override
    {
        // The base comes first, since item is used right after it.
        SceneTextItemTest::SetUp();
        item->setTextWidth(600);
        item->setPosition(QPointF(20, 10));
    }

    QImage render(SceneRenderContext::ColorTheme theme = SceneRenderContext::DeviceTheme,
                  bool drawSelection = true)
    {
        SceneRenderContext context;
        context.allocateImage(kImageSize.width(), kImageSize.height(),
                              QImage::Format_ARGB32_Premultiplied);
        context.targetRect = QRect(QPoint(0, 0), kImageSize);
        context.colorTheme = theme;
        context.drawTextSelection = drawSelection;
        context.begin();
        item->paint(context);
        context.end();
        return context.ownedImage;
    }

    // Painted as the PDF writer paints: a bare painter and no context.
    QImage renderWithoutContext()
    {
        QImage image(kImageSize, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, and no begin() fills the page here.
        image.fill(Qt::white);
        QPainter painter(&image);
        item->paintText(&painter, nullptr);
        return image;
    }

    QRectF pieceRect(int start, int end)
    {
        // Only the first rectangle is returned, so the piece from start to end must lie on a
        // single line.
        TextLineRectIterator it(item->layoutDocument(), item->textOrigin(), start, start, end);
        EXPECT_TRUE(it.hasNext());
        // EXPECT_TRUE does not stop the function, so the iterator is asked again before next() is
        // called on it.
        return it.hasNext() ? it.next().rect : QRectF();
    }

    // The cursor as the layout draws it at position: its x and the height of the line.
    QRect cursorColumn(int position)
    {
        // The point's y is the baseline, so the line reaches from y - ascent to y + descent. With
        // the point at (100.6, 50), an ascent of 12 and a descent of 4, the result spans x 99 to
        // 102 and y 40 to 51: a pixel of room on the left, and the ends of the line left out.
        const SceneTextItem::LineGeometry line = item->lineGeometry(position, 1);
        const int x = static_cast<int>(std::floor(line.point.x()));
        const int top = static_cast<int>(std::ceil(line.point.y() - line.ascent)) + 2;
        const int bottom = static_cast<int>(std::floor(line.point.y() + line.descent)) - 3;
        return QRect(QPoint(x - 1, top), QPoint(x + 2, bottom));
    }

    // The result is in the layout's own coordinates; callers add textOrigin() to get to image
    // pixels.
    QRectF layoutBlockRect(int position)
    {
        return layout().documentLayout()->blockBoundingRect(layout().findBlock(position));
    }
};

TEST_F(TextPaintTest, SelectionIsFilledInsideAndNotOutside)
{
    // The light theme's translucent blue as painted over the white page.
    QImage blended(1, 1, QImage::Format_ARGB32_Premultiplied);
    blended.fill(Qt::white);
    {
        // The inner block ends the painter before the pixel is read.
        QPainter painter(&blended);
        painter.fillRect(QRect(0, 0, 1, 1), QColor(53, 167, 255, 102));
    }
    // An alpha of 102 out of 255 is 0.4, so red becomes about 0.4 * 53 + 0.6 * 255 = 174 and green
    // about 220, while blue stays 255. That is neither dark nor white by the tests above.
    const QRgb light = blended.pixel(0, 0);
    // Two steps of tolerance per channel allow for rounding when the colour is blended on another
    // path.
    const auto isLight = [light](QRgb pixel) {
        return std::abs(qRed(pixel) - qRed(light)) <= 2
            && std::abs(qGreen(pixel) - qGreen(light)) <= 2
            && std::abs(qBlue(pixel) - qBlue(light)) <= 2;
    };

    struct Row
    {
        std::string name;
        SceneRenderContext::ColorTheme theme;
        bool drawSelection;
        std::function<bool(QRgb)> background;
        // What the selected glyphs are drawn in.
        std::function<bool(QRgb)> text;
        bool filled;
    };
    // In the device theme the selection is dark and its glyphs turn white; in the light theme the
    // glyphs stay dark on the tint. The last two rows keep the background test of their theme and
    // expect it to find little.
    const std::vector<Row> rows {
        {"light theme", SceneRenderContext::LightTheme, true, isLight, isDark, true},
        {"device theme", SceneRenderContext::DeviceTheme, true, isDark, isWhite, true},
        {"light theme, selection not drawn", SceneRenderContext::LightTheme, false, isLight, isDark,
         false},
        {"device theme, selection not drawn", SceneRenderContext::DeviceTheme, false, isDark,
         isDark, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        //         0     6     12
        insert(0, "hello world again");
        // The ends are given backwards on purpose: the selection still covers "world", positions 6
        // up to 11.
        item->setSelection(11, 6);
        const QRectF selected = pieceRect(6, 11);
        const QRectF after = pieceRect(12, 17);
        const QImage image = render(row.theme, row.drawSelection);

        // The inset of 1 leaves out edge pixels that the fill may cover only in part.
        const double inSelection = fraction(image, inside(selected, 1), row.background);
        const double inText = fraction(image, inside(after, 1), row.background);
        if (row.filled) {
            // Half is enough, as the glyphs take up part of the filled area.
            EXPECT_GT(inSelection, 0.5);
            EXPECT_GT(fraction(image, inside(selected, 1), row.text), 0.02);
        } else {
            // The limit is not 0 because in the device theme the background test is isDark, which
            // the black glyphs pass as well.
            EXPECT_LT(inSelection, 0.35);
        }
        // An unselected word of the same line holds glyphs only.
        EXPECT_LT(inText, 0.35);
        // Above and below the line, and left of the text, the page stays white.
        const QRect outside = selected.toAlignedRect().adjusted(-2, -2, 2, 2);
        // A height of outside.top() covers the rows from 0 to just above the widened rectangle.
        // Its two pixels of margin keep blended edges out of a check that allows no other colour.
        EXPECT_EQ(fraction(image, QRect(0, 0, kImageSize.width(), outside.top()), isWhite), 1);
        EXPECT_EQ(fraction(image,
                           QRect(0, outside.bottom(), kImageSize.width(),
                                 kImageSize.height() - outside.bottom()),
                           isWhite),
                  1);
        // The column starts at x = 20, so pixels 0 to 18 are clear of it with one to spare.
        EXPECT_EQ(fraction(image, QRect(0, 0, 19, kImageSize.height()), isWhite), 1);
    }
}

TEST_F(TextPaintTest, CursorColumnIsDrawnWhereTheCursorStands)
{
    struct Row
    {
        std::string name;
        // A function rather than ready data, because the item to prepare must be the one in place
        // after the row's SetUp().
        std::function<void()> prepare;
        int position;
        bool drawn;
        bool drawSelection = true;
    };
    // The cursor is put where nothing else is dark: at 4 in "abc  def" there is a space on both
    // sides, and the preedit text is only spaces. Dark pixels in the column can then come only
    // from the cursor. The last row shows that switching off drawTextSelection removes the cursor
    // too.
    const std::vector<Row> rows {
        {"between two spaces",
         [this] {
             insert(0, "abc  def");
             item->setCursorIndex(4, 0);
             item->setCursorVisible(true);
         },
         4, true},
        {"in an empty text",
         [this] {
             item->setCursorIndex(0, 0);
             item->setCursorVisible(true);
         },
         0, true},
        {"on the second pending line",
         [this] {
             insert(0, "abc");
             item->setCursorIndex(3, 2);
             item->setCursorVisible(true);
         },
         3, true},
        {"inside preedit text",
         [this] {
             insert(0, "ab");
             item->setCursorIndex(2, 0);
             item->insertPreeditText(2, QStringLiteral("    "), {}, 2);
         },
         2, true},
        {"hidden",
         [this] {
             insert(0, "abc  def");
             item->setCursorIndex(4, 0);
         },
         4, false},
        {"not asked for",
         [this] {
             insert(0, "abc  def");
             item->setCursorIndex(4, 0);
             item->setCursorVisible(true);
         },
         4, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        row.prepare();
        // Measured after prepare(), since the place depends on the text and the cursor it sets up.
        const QRect column = cursorColumn(row.position);
        const QImage image = render(SceneRenderContext::DeviceTheme, row.drawSelection);
        // Each row of the column holds at least one dark pixel of the 2-pixel cursor.
        int rowsWithCursor = 0;
        // Goes through the column in strips one pixel high. Counting rows rather than dark pixels
        // makes a cursor that is too short or has gaps fail.
        for (int y = column.top(); y <= column.bottom(); ++y)
            rowsWithCursor
                += fraction(image, QRect(column.left(), y, column.width(), 1), isDark) > 0 ? 1 : 0;
        if (row.drawn)
            EXPECT_EQ(rowsWithCursor, column.height());
        else
            EXPECT_EQ(rowsWithCursor, 0);
    }
}

TEST_F(TextPaintTest, PreeditCursorIsNotDrawnAtTheDocumentPosition)
{
    // The spaces of the preedit text draw nothing, so any dark pixel in the checked column would
    // be a misplaced cursor.
    insert(0, "ab");
    item->setCursorIndex(2, 0);
    item->insertPreeditText(2, QStringLiteral("    "), {}, 2);
    // One space into the preedit text, where a cursor that ignored its offset within the
    // preedit would not be either, but where nothing else is drawn.
    const QTextBlock block = layout().firstBlock();
    // The line's text includes the preedit, so 3 is the two letters plus one space. cursorToX()
    // counts within the block, so the block's left edge and the text origin are added to get image
    // coordinates.
    const double x = layoutBlockRect(0).left() + block.layout()->lineAt(0).cursorToX(3)
        + item->textOrigin().x();
    // Takes the height of the line from the column at position 2 and moves it sideways; moveLeft()
    // keeps the size. The - 1 gives the same room on the left as cursorColumn() does.
    QRect column = cursorColumn(2);
    column.moveLeft(static_cast<int>(std::floor(x)) - 1);
    EXPECT_EQ(fraction(render(), column, isDark), 0);
}

TEST_F(TextPaintTest, ListMarkersAreDrawnInTheIndentBeforeTheText)
{
    struct Row
    {
        std::string name;
        ParagraphStyle style;
    };
    const std::vector<Row> rows {
        {"bullet", ParagraphStyle::bulletpoint()},
        {"indented bullet", ParagraphStyle::bulletpoint().withIndentLevel(2)},
        {"number", ParagraphStyle::numberedList()},
        {"indented number", ParagraphStyle::numberedList().withIndentLevel(1)},
        {"checkbox", ParagraphStyle::checkboxUnchecked()},
        {"checked box", ParagraphStyle::checkboxChecked().withIndentLevel(1)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The two ways of painting are checked apart, so a marker drawn only when there is a
        // context would fail for the bare painter.
        for (const bool withContext : {true, false}) {
            SCOPED_TRACE(withContext ? "render pass" : "bare painter");
            SetUp();
            insert(0, "plain\nlisted");
            // "plain" and its line break take positions 0 to 5, so the second paragraph starts at
            // 6.
            setStyle(6, row.style);
            const QImage image = withContext ? render() : renderWithoutContext();
            // Moved by the text origin so that it can be compared with cursorPoint() and with
            // image pixels.
            const QRectF block = layoutBlockRect(6).translated(item->textOrigin());
            const double textLeft = item->cursorPoint(6, 0).x();
            // Each level is 48 wide, so a bullet at level 2 is looked for from 96 past the block's
            // left edge.
            const double indent = row.style.indentLevel() * 48.0;
            // From the level's indent to just before the text: only the marker is there.
            const QRect marker = QRectF(QPointF(block.left() + indent, block.top()),
                                        QPointF(textLeft - 1, block.bottom()))
                                     .toAlignedRect();
            EXPECT_GT(fraction(image, marker, isDark), 0);
            const QRect before = QRectF(QPointF(block.left(), block.top()),
                                        QPointF(block.left() + indent - 1, block.bottom()))
                                     .toAlignedRect();
            // At level 0 there is no strip before the marker: the rectangle would have a width of
            // -1.
            if (indent > 0) {
                EXPECT_EQ(fraction(image, before, isWhite), 1);
            }
        }
    }
}

TEST_F(TextPaintTest, MarkersLookLikeTheirKind)
{
    const QFont bulletFont = item->formats().charFormat(ParagraphStyle::bulletpoint()).font();
    // Draws a candidate marker of the paragraph at 6 the way a reader would expect it.
    using Drawer = std::function<void(QPainter &, const QRectF &block, double indent)>;
    // The lambda keeps only the pointer, which is enough for the string literals passed in, as
    // they live as long as the program.
    const auto svg = [](const char *name) -> Drawer {
        return [name](QPainter &painter, const QRectF &block, double indent) {
            QSvgRenderer box(QString::fromLatin1(name));
            box.render(&painter, QRectF(block.left() + indent, block.top() - 2, 40, 40));
        };
    };
    // drawText() with a point takes the baseline, so the ascent is added to the block's top. At
    // level 1 the glyph starts 48 + 20 = 68 from the block's left edge.
    const auto glyph = [bulletFont](QChar bullet) -> Drawer {
        return [bulletFont, bullet](QPainter &painter, const QRectF &block, double indent) {
            painter.setFont(bulletFont);
            painter.drawText(QPointF(static_cast<int>(indent) + 20 + block.left(),
                                     block.top() + QFontMetricsF(bulletFont).ascent()),
                             QString(bullet));
        };
    };
    // The order matters here and in the next list: a row's expected value is a position in them.
    const std::vector<Drawer> boxes {svg(":/images/checkbox_unchecked.svg"),
                                     svg(":/images/checkbox_checked.svg"),
                                     svg(":/images/checkbox_indeterminate.svg")};
    const std::vector<Drawer> bullets {glyph(QChar(0x2022)), glyph(QChar(0x25E6)),
                                       glyph(QChar(u'-'))};

    struct Row
    {
        std::string name;
        ParagraphStyle style;
        // Points at one of the two lists above, which outlive the rows.
        const std::vector<Drawer> *candidates;
        std::size_t expected;
    };
    const std::vector<Row> rows {
        {"unchecked", ParagraphStyle::checkboxUnchecked(), &boxes, 0},
        {"checked", ParagraphStyle::checkboxChecked(), &boxes, 1},
        {"implicitly checked", ParagraphStyle::checkboxUnchecked().withImplicitlyChecked(), &boxes,
         1},
        {"partially checked", ParagraphStyle::checkboxUnchecked().withPartiallyChecked(), &boxes,
         2},
        {"bullet at level 0", ParagraphStyle::bulletpoint(), &bullets, 0},
        {"bullet at level 1", ParagraphStyle::bulletpoint().withIndentLevel(1), &bullets, 1},
        {"bullet at level 2", ParagraphStyle::bulletpoint().withIndentLevel(2), &bullets, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        insert(0, "plain\nx");
        setStyle(6, row.style);
        const QImage painted = render();
        const QPointF origin = item->textOrigin();
        const QRectF block = layoutBlockRect(6);
        const double indent = row.style.indentLevel() * 48.0;
        // 48 square, starting 4 before the indent and 4 above the block. The reference box runs
        // from 0 to 40 across and from -2 to 38 down, so it fits inside -4 to 44 both ways.
        const QRect area = QRectF(block.left() + indent - 4, block.top() - 4, 48, 48)
                               .translated(origin)
                               .toAlignedRect();

        // Starts at a position that no candidate has, so that without any match the final check
        // fails instead of passing for candidate 0.
        std::size_t nearest = row.candidates->size();
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < row.candidates->size(); ++i) {
            QImage reference(kImageSize, QImage::Format_ARGB32_Premultiplied);
            reference.fill(Qt::white);
            {
                // The inner block ends the painter before the reference is read.
                QPainter painter(&reference);
                // The candidates draw in layout coordinates, so the painter is moved to where the
                // item's text starts.
                painter.translate(origin);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                (*row.candidates)[i](painter, block, indent);
            }
            // Adds up the grey differences over the area. A pixel that is alike in all the
            // references adds the same to each distance, so it cannot change which one is nearest;
            // only the marker's shape decides.
            double distance = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x)
                    distance += std::abs(qGray(painted.pixel(x, y)) - qGray(reference.pixel(x, y)));
            }
            // The infinite start lets the first candidate in; after that only a smaller distance
            // replaces it, so a tie keeps the earlier one.
            if (distance < best) {
                best = distance;
                nearest = i;
            }
        }
        EXPECT_EQ(nearest, row.expected);
    }
}

TEST_F(TextPaintTest, InputMethodTextIsDrawn)
{
    // "ace" and "mox" have no descenders: below their baseline only an underline is drawn.
    //         0   4
    insert(0, "ace mox");
    const QFontMetricsF metrics(item->formats().charFormat(ParagraphStyle::paragraph()).font());
    // Covers the band from 1 below the baseline to 1 above the descent, drawn in by 2 at both ends
    // so that it stays within the word even when the corners are rounded outwards.
    const auto strip = [this, &metrics](int start, int end) {
        const QPointF left = item->cursorPoint(start, 0);
        const QPointF right = item->cursorPoint(end, 0);
        return QRectF(QPointF(left.x() + 2, left.y() + 1),
                      QPointF(right.x() - 2, left.y() + metrics.descent() - 1))
            .toAlignedRect();
    };
    // Whether some row of the area is dark almost all across.
    const auto underlined = [](const QImage &image, const QRect &area) {
        // One row is enough. The limit of 0.8 leaves room for blended or missing pixels at the
        // ends of the line.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (fraction(image, QRect(area.left(), y, area.width(), 1), isDark) > 0.8)
                return true;
        }
        return false;
    };

    // The second argument is a length: 3 characters from 4 are "mox", the same piece as strip(4,
    // 7), whose second argument is the end.
    item->setComposeRange(4, 3);
    QImage image = render();
    EXPECT_TRUE(underlined(image, strip(4, 7))) << "the composed word";
    EXPECT_FALSE(underlined(image, strip(0, 3))) << "a word not composed";
    // Start -1 with length 0 clears the range; the text is painted again below because the earlier
    // image still shows the underline.
    item->setComposeRange(-1, 0);
    EXPECT_FALSE(underlined(render(), strip(4, 7))) << "composition ended";

    // Preedit text stands in the line after the cursor without being in the document.
    const QRectF lineAfter(item->cursorPoint(7, 0) + QPointF(2, -metrics.ascent()),
                           QSizeF(metrics.horizontalAdvance("www"), metrics.ascent()));
    // Checked before the insertion as well, so that the dark pixels found afterwards can only come
    // from the preedit text.
    EXPECT_EQ(fraction(render(), lineAfter.toAlignedRect(), isDark), 0);
    item->insertPreeditText(7, QStringLiteral("www"), {}, std::nullopt);
    EXPECT_GT(fraction(render(), lineAfter.toAlignedRect(), isDark), 0.05);
    // Still the 7 characters of "ace mox": the three preedit letters are drawn but not counted.
    EXPECT_EQ(item->length(), 7);
}

} // namespace
