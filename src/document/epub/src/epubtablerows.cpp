// Table rows moved whole to the next page where they fit on one: Qt's layout breaks a row at
// a page's end and draws the table's repeated heading between its halves.

#include "epubfragmentdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Where the lines of a row's cells stand, and how tall the row is without a page's end in it.
struct RowLines
{
    double top = std::numeric_limits<double>::max();
    double bottom = std::numeric_limits<double>::lowest();
    // The shortest first line of its cells, which has to reach past a page's end for Qt to move
    // the row.
    double shortestFirstLine = std::numeric_limits<double>::max();
    double height = 0;
    // Without the cells' padding.
    double lines = 0;
};

// A row whose cells span rows, or hold a table or nothing laid out, is left as Qt sets it.
std::optional<RowLines> rowLines(QTextDocument *document, QTextTable *table, int row)
{
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    RowLines lines;
    for (int column = 0; column < table->columns();) {
        const QTextTableCell cell = table->cellAt(row, column);
        if (!cell.isValid() || cell.row() != row || cell.rowSpan() != 1)
            return std::nullopt;
        column += std::max(1, cell.columnSpan());
        const QTextTableCellFormat format = cell.format().toTableCellFormat();
        double height = format.topPadding() + format.bottomPadding();
        bool first = true;
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
            if (it.currentFrame())
                return std::nullopt;
            const QTextBlock block = it.currentBlock();
            const QTextLayout *blockLayout = block.layout();
            if (!blockLayout || blockLayout->lineCount() == 0)
                return std::nullopt;
            const double top = layout->blockBoundingRect(block).top();
            const QTextBlockFormat blockFormat = block.blockFormat();
            height += blockFormat.topMargin() + blockFormat.bottomMargin();
            for (int i = 0; i < blockLayout->lineCount(); ++i) {
                const QTextLine line = blockLayout->lineAt(i);
                lines.top = std::min(lines.top, top + line.y());
                lines.bottom = std::max(lines.bottom, top + line.y() + line.height());
                if (first)
                    lines.shortestFirstLine = std::min(lines.shortestFirstLine, line.height());
                first = false;
                height += line.height();
            }
        }
        lines.height = std::max(lines.height, height);
        lines.lines = std::max(lines.lines, height - format.topPadding() - format.bottomPadding());
    }
    if (lines.top > lines.bottom)
        return std::nullopt;
    return lines;
}

struct Pages
{
    double height;
    // The page's margin below its text, and the room a page leaves a row: less the page's
    // margins and the heading drawn again above it.
    double bottomMargin;
    double room;
    int headerRows;

    int of(double y) const { return int(std::floor(y / height)); }
    double end(double y) const { return (of(y) + 1) * height - bottomMargin; }
    bool onOne(const RowLines &lines) const { return of(lines.top) == of(lines.bottom - 0.5); }
    bool breaks(const RowLines &lines) const { return !onOne(lines) && lines.height <= room; }
};

using CellFormats = std::vector<std::pair<QTextTableCell, QTextTableCellFormat>>;

// Qt moves a row to the next page when none of its cells has a line left on this one, the
// heading going with the first row: the row above is made so much taller that the row's first
// lines reach past the page's end. The cells' formats before.
CellFormats lowerRow(QTextTable *table, int row, double by)
{
    CellFormats before;
    for (int column = 0; column < table->columns();) {
        QTextTableCell cell = table->cellAt(row - 1, column);
        column += std::max(1, cell.columnSpan());
        if (cell.row() != row - 1)
            continue;
        QTextTableCellFormat format = cell.format().toTableCellFormat();
        before.emplace_back(cell, format);
        format.setBottomPadding(format.bottomPadding() + by);
        cell.setFormat(format);
    }
    return before;
}

double lowering(const Pages &pages, const RowLines &lines, double top)
{
    return pages.end(top) - lines.shortestFirstLine / 2 - top;
}

// Moves one row to the next page and lays the table out again; where the page's end falls
// otherwise than reckoned, the row is left as Qt set it.
void moveRow(QTextDocument *document, QTextTable *table, int row, const RowLines &lines,
             const Pages &pages)
{
    const int before = pages.of(lines.top);
    const QTextTableFormat tableBefore = table->format();
    CellFormats cells;
    if (row <= pages.headerRows) {
        QTextTableFormat format = tableBefore;
        format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
        table->setFormat(format);
    } else {
        const double by = lowering(pages, lines, lines.top);
        if (by <= 0)
            return;
        cells = lowerRow(table, row, by);
    }
    const std::optional<RowLines> moved = rowLines(document, table, row);
    if (moved && pages.onOne(*moved) && pages.of(moved->top) > before)
        return;
    if (row <= pages.headerRows)
        table->setFormat(tableBefore);
    for (auto &[cell, format] : cells)
        cell.setFormat(format);
}

// The room between one row's lowest line and the next row's first, and where the first line
// of a row that begins a page stands below the page's top: from rows laid out on one page.
struct Spacing
{
    std::optional<double> between;
    std::optional<double> pageTop;
};

Spacing measureSpacing(const std::vector<std::optional<RowLines>> &rows, const Pages &pages,
                       std::size_t from)
{
    Spacing spacing;
    for (std::size_t r = std::max<std::size_t>(from, 1); r < rows.size(); ++r) {
        const std::optional<RowLines> &above = rows[r - 1];
        const std::optional<RowLines> &lines = rows[r];
        if (!above || !lines || !pages.onOne(*above) || !pages.onOne(*lines))
            continue;
        if (pages.of(lines->top) == pages.of(above->top)) {
            if (!spacing.between)
                spacing.between = lines->top - above->bottom;
        } else if (int(r) > pages.headerRows && !spacing.pageTop) {
            spacing.pageTop = lines->top - pages.of(lines->top) * pages.height;
        }
        if (spacing.between && spacing.pageTop)
            break;
    }
    return spacing;
}

void keepRowsOnOnePage(QTextDocument *document, QTextTable *table)
{
    const QTextFrameFormat page = document->rootFrame()->frameFormat();
    Pages pages {document->pageSize().height(), page.bottomMargin(),
                 document->pageSize().height() - page.topMargin() - page.bottomMargin(),
                 std::clamp(table->format().headerRowCount(), 0, table->rows() - 1)};
    if (pages.headerRows > 0) {
        double headerTop = std::numeric_limits<double>::max();
        double headerBottom = std::numeric_limits<double>::lowest();
        for (int row = 0; row < pages.headerRows; ++row) {
            const std::optional<RowLines> lines = rowLines(document, table, row);
            if (!lines)
                return;
            headerTop = std::min(headerTop, lines->top);
            headerBottom = std::max(headerBottom, lines->bottom);
        }
        pages.room -= headerBottom - headerTop;
    }
    // Moving a row lays the whole table out again, and what follows it: moved one at a time,
    // the rows of a long table took time that grew with the square of its length. The rows
    // are measured once, where each would stand once the rows before it moved is reckoned
    // from that, and all are moved in one change; what the reckoning could not reach (a row
    // taller than a page, or one whose cells span rows) is measured again for the rows after
    // it, a bounded number of times.
    constexpr int MaxPasses = 8;
    const std::size_t count = std::size_t(table->rows());
    std::size_t start = 0;
    for (int pass = 0; pass < MaxPasses && start < count; ++pass) {
        std::vector<std::optional<RowLines>> rows(count);
        for (std::size_t r = start; r < count; ++r)
            rows[r] = rowLines(document, table, int(r));
        std::size_t first = start;
        while (first < count && !(rows[first] && pages.breaks(*rows[first])))
            ++first;
        if (first >= count)
            return;
        const Spacing spacing = measureSpacing(rows, pages, start);
        if (int(first) <= pages.headerRows || !spacing.between || !spacing.pageTop) {
            // Too little to reckon from: this row alone, and the next pass measures what
            // it moved.
            moveRow(document, table, int(first), *rows[first], pages);
            start = first + 1;
            continue;
        }
        QTextCursor edit(document);
        edit.beginEditBlock();
        double top = rows[first]->top;
        std::size_t r = first;
        for (; r < count && rows[r]; ++r) {
            const RowLines &lines = *rows[r];
            const double height = pages.onOne(lines) ? lines.bottom - lines.top : lines.lines;
            if (top + height + *spacing.between > pages.end(top)) {
                if (lines.height > pages.room)
                    break;
                const double by = lowering(pages, lines, top);
                if (by > 0)
                    lowerRow(table, int(r), by);
                top = (pages.of(top) + 1) * pages.height + *spacing.pageTop;
            }
            top += height + *spacing.between;
        }
        edit.endEditBlock();
        start = r + 1;
    }
}

} // namespace

void keepTableRowsOnOnePage(QTextDocument *document)
{
    if (document->pageSize().height() <= 0)
        return;
    // In the order of the text, as moving a row moves what follows. Tables inside tables
    // break with the row that holds them.
    for (QTextTable *table : outerTables(document))
        keepRowsOnOnePage(document, table);
}

std::vector<QTextTable *> outerTables(QTextDocument *document)
{
    std::vector<QTextTable *> tables;
    std::vector<QTextFrame *> frames {document->rootFrame()};
    while (!frames.empty()) {
        QTextFrame *frame = frames.back();
        frames.pop_back();
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            tables.push_back(table);
            continue;
        }
        const QList<QTextFrame *> children = frame->childFrames();
        frames.insert(frames.end(), children.rbegin(), children.rend());
    }
    return tables;
}
