// Widths of table columns from what they hold. Qt's layout gives every column of a table that
// its page cannot hold at its natural width the room of its longest word and an equal share
// of the rest: a glossary's long definitions beside terms of a few words were set five
// letters wide and ran over dozens of pages. A browser shares the rest in proportion to what
// each column holds beyond its longest word, which this reckons and hands Qt as percentages.

#include "epubfragmentdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// The narrowest a column can be without breaking a word, and as wide as it would be with no
// line broken but where the text breaks them.
struct ColumnWidths
{
    double narrowest = 0;
    double widest = 0;
};

// The widest word of a paragraph, measured in its letters' fonts. Qt's own narrowest width of
// a paragraph is that of its widest letter, as it breaks a word anywhere when the word does
// not fit its line: it set a column of words one letter wide. The lines as laid out do not
// tell a word's width, as Qt spreads the letters of a justified line that holds one word.
double widestWord(QTextDocument *document, const QTextBlock &block)
{
    double widest = 0;
    double word = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            word += format.toImageFormat().width();
            continue;
        }
        const QFontMetricsF metrics(format.font().resolve(document->defaultFont()));
        const QString text = fragment.text();
        qsizetype start = 0;
        for (qsizetype at = 0; at <= text.size(); ++at) {
            const bool blank
                = at < text.size() && text.at(at).isSpace() && text.at(at) != QChar::Nbsp;
            if (at < text.size() && !blank)
                continue;
            if (at > start)
                word += metrics.horizontalAdvance(
                    text.mid(start, at - start).remove(QChar::SoftHyphen));
            // A word goes on into the next fragment where its look changes inside it.
            if (blank) {
                widest = std::max(widest, word);
                word = 0;
            }
            start = at + 1;
        }
    }
    return std::max(widest, word);
}

// Without the cell's padding, which the caller adds. A table inside the cell counts as wide as
// it is laid out.
ColumnWidths cellWidths(QTextDocument *document, const QTextTableCell &cell)
{
    ColumnWidths widths;
    for (auto it = cell.begin(); !it.atEnd(); ++it) {
        if (QTextFrame *frame = it.currentFrame()) {
            const double width = document->documentLayout()->frameBoundingRect(frame).width();
            widths.narrowest = std::max(widths.narrowest, width);
            widths.widest = std::max(widths.widest, width);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        const QTextLayout *layout = block.layout();
        if (!layout)
            continue;
        const QTextBlockFormat format = block.blockFormat();
        const double margins = format.leftMargin() + format.rightMargin()
            + format.indent() * document->indentWidth() + std::max(0.0, format.textIndent());
        // The print lays the text out again at the printer's resolution, where the letters'
        // advances round otherwise: a word that just fitted its column broke there.
        const double word = widestWord(document, block);
        const double narrowest = word + std::max(4.0, word / 32) + margins;
        widths.narrowest = std::max(widths.narrowest, narrowest);
        widths.widest
            = std::max(widths.widest, std::max(narrowest, layout->maximumWidth() + margins));
    }
    return widths;
}

double cellPadding(const QTextTableFormat &table, const QTextTableCellFormat &cell)
{
    const auto side = [&](QTextFormat::Property property) {
        return cell.hasProperty(property) ? cell.doubleProperty(property) : table.cellPadding();
    };
    return side(QTextFormat::TableCellLeftPadding) + side(QTextFormat::TableCellRightPadding);
}

// The room of the columns of a table in a frame of the given width: less the table's margins,
// borders and padding, and the spacing between its cells.
double columnsRoom(const QTextTableFormat &format, int columns, double frameWidth)
{
    const double width = format.width().type() == QTextLength::VariableLength
        ? frameWidth - format.leftMargin() - format.rightMargin()
        : format.width().value(frameWidth);
    return width - 2 * (format.border() + format.padding()) - (columns + 1) * format.cellSpacing();
}

// True when it changed the table.
bool fitColumns(QTextDocument *document, QTextTable *table, double frameWidth)
{
    QTextTableFormat format = table->format();
    const int columns = table->columns();
    if (columns < 2)
        return false;
    // A width a book gives any column holds, and those of the other columns are Qt's to
    // share out around it.
    const QList<QTextLength> given = format.columnWidthConstraints();
    if (std::any_of(given.begin(), given.end(),
                    [](const QTextLength &l) { return l.type() != QTextLength::VariableLength; }))
        return false;
    std::vector<ColumnWidths> widths(static_cast<std::size_t>(columns));
    for (int row = 0; row < table->rows(); ++row) {
        for (int column = 0; column < columns; ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            // A cell across columns leaves them to Qt, which keeps its longest word.
            if (!cell.isValid() || cell.row() != row || cell.column() != column
                || cell.columnSpan() != 1)
                continue;
            const ColumnWidths content = cellWidths(document, cell);
            const double around
                = cellPadding(format, cell.format().toTableCellFormat()) + 2 * format.border();
            ColumnWidths &width = widths[std::size_t(column)];
            width.narrowest = std::max(width.narrowest, content.narrowest + around);
            width.widest = std::max(width.widest, content.widest + around);
        }
    }
    const double room = columnsRoom(format, columns, frameWidth);
    const auto sum = [&](auto member) {
        return std::accumulate(
            widths.begin(), widths.end(), 0.0,
            [&](double total, const ColumnWidths &w) { return total + w.*member; });
    };
    const double narrowest = sum(&ColumnWidths::narrowest);
    const double widest = sum(&ColumnWidths::widest);
    const bool sized = format.width().type() != QTextLength::VariableLength;
    // A table that its text fits at its natural width Qt sets so already.
    if (room <= 0 || widest <= 0 || (widest <= room && !sized))
        return false;
    QList<QTextLength> shares;
    shares.reserve(columns);
    if (narrowest >= room) {
        // A browser lets such a table run past the page's edge, which a printed page cannot.
        // Qt gave every column an equal share, which broke even words of three letters. The
        // columns of the shortest words keep them whole, from the shortest on, as long as
        // the others keep three quarters of such a share each; those share what is left
        // alike, breaking only the longest words.
        std::vector<double> needs;
        for (const ColumnWidths &w : widths)
            needs.push_back(w.narrowest);
        std::sort(needs.begin(), needs.end());
        const double least = room / columns * 3 / 4;
        double left = room;
        std::size_t whole = 0;
        while (whole < needs.size()
               && left - needs[whole] >= least * double(needs.size() - whole - 1)) {
            left -= needs[whole];
            ++whole;
        }
        const double share = whole < needs.size() ? left / double(needs.size() - whole) : 0;
        const double longestWhole = whole > 0 ? needs[whole - 1] : 0;
        for (const ColumnWidths &w : widths) {
            const double width = w.narrowest <= longestWhole ? w.narrowest : share;
            shares.append(QTextLength(QTextLength::PercentageLength, 100.0 * width / room));
        }
        format.setColumnWidthConstraints(shares);
        table->setFormat(format);
        return true;
    }
    for (const ColumnWidths &w : widths) {
        // Beyond what every column needs, the room goes to the columns by what they hold
        // beyond it; in a table wider than its text, by what they hold.
        const double width = widest <= room ? w.widest * room / widest
                                            : w.narrowest
                + (room - narrowest) * (w.widest - w.narrowest) / std::max(1.0, widest - narrowest);
        shares.append(QTextLength(QTextLength::PercentageLength, 100.0 * width / room));
    }
    format.setColumnWidthConstraints(shares);
    table->setFormat(format);
    return true;
}

} // namespace

void fitTableColumns(QTextDocument *document)
{
    const QTextFrameFormat root = document->rootFrame()->frameFormat();
    const double pageWidth
        = document->pageSize().width() > 0 ? document->pageSize().width() : document->textWidth();
    const double textWidth
        = pageWidth - root.leftMargin() - root.rightMargin() - 2 * (root.border() + root.padding());
    // The tables that stand in the text itself; those in a table's cells are laid out in the
    // widths this gives their cells, and left as Qt sets them there.
    const std::vector<QTextTable *> tables = outerTables(document);
    if (tables.empty())
        return;
    // One change for all of them: each lays out again what follows it.
    QTextCursor edit(document);
    edit.beginEditBlock();
    bool changed = false;
    for (QTextTable *table : tables) {
        QTextFrame *parent = table->parentFrame();
        const double frameWidth = parent == document->rootFrame()
            ? textWidth
            : document->documentLayout()->frameBoundingRect(parent).width();
        changed |= fitColumns(document, table, frameWidth);
    }
    edit.endEditBlock();
    if (changed)
        (void)document->documentLayout()->documentSize();
}
