// The drawing of a fragment's pages in the colours of print, with the hyphens of the words
// the layout broke.

#include "epubfragmentdocument.h"

#include "worker/textpdfwriter.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

QPalette printPalette()
{
    QPalette palette = QGuiApplication::palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Disabled, QPalette::Inactive}) {
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Light, QPalette::Text, QPalette::Base})
            palette.setBrush(group, role, QBrush(Qt::black));
    }
    return palette;
}

namespace {

bool isWordLetter(QChar c)
{
    return c.isLetter() || c.isMark();
}

// Scripts whose words a line may end inside with a hyphen; the others break between their
// letters, or where a dictionary says, with no sign.
bool breaksWordsWithAHyphen(QChar letter)
{
    switch (letter.script()) {
    case QChar::Script_Latin:
    case QChar::Script_Cyrillic:
    case QChar::Script_Greek:
    case QChar::Script_Armenian:
    case QChar::Script_Georgian:
        return true;
    default:
        return false;
    }
}

// Whether the line that ends at `at` of the block's text ends inside a word that the layout
// had to break, being wider than its line, of a script that breaks words with a hyphen. A word
// that is part of something else (a number, a path, an address) breaks with no sign.
bool endsInsideAWord(const QString &text, int at)
{
    if (at <= 0 || at >= text.size() || !isWordLetter(text.at(at - 1))
        || !isWordLetter(text.at(at)))
        return false;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    breaks.setPosition(at);
    if (breaks.isAtBoundary())
        return false;
    int start = at;
    while (start > 0 && isWordLetter(text.at(start - 1)))
        --start;
    int end = at;
    while (end < text.size() && isWordLetter(text.at(end)))
        ++end;
    const auto partOfAToken = [](QChar c) { return !c.isSpace() && !c.isPunct(); };
    if ((start > 0 && partOfAToken(text.at(start - 1)))
        || (end < text.size() && partOfAToken(text.at(end))))
        return false;
    for (int i = start; i < end; ++i) {
        if (text.at(i).isLetter() && !breaksWordsWithAHyphen(text.at(i)))
            return false;
    }
    return true;
}

} // namespace

namespace {

// The hyphens of a block's broken words, its lines drawn from the origin.
void drawHyphensOfBlock(QPainter *painter, const QTextBlock &block, const QPointF &origin,
                        const QRectF &clip, const QPalette &palette)
{
    const QTextLayout *lines = block.layout();
    const QString text = block.text();
    for (int i = 0; i + 1 < lines->lineCount(); ++i) {
        const QTextLine line = lines->lineAt(i);
        const int at = lines->lineAt(i + 1).textStart();
        if (!endsInsideAWord(text, at))
            continue;
        // In the font and colour of the letter before it, just after that letter: the
        // layout left no room for it, and it stands a little into the margin.
        const QList<QGlyphRun> runs = line.glyphRuns(at - 1, 1);
        if (runs.isEmpty())
            continue;
        QGlyphRun hyphen;
        hyphen.setRawFont(runs.constLast().rawFont());
        const QList<quint32> glyphs = hyphen.rawFont().glyphIndexesForString(QStringLiteral("-"));
        if (glyphs.isEmpty() || glyphs.constFirst() == 0)
            continue;
        hyphen.setGlyphIndexes(glyphs);
        hyphen.setPositions({QPointF()});
        const QPointF baseline(origin.x() + line.cursorToX(at),
                               origin.y() + line.y() + line.ascent());
        if (!clip.contains(QPointF(baseline.x() - 1, baseline.y())))
            continue;
        QTextCharFormat letter = block.charFormat();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() - block.position() < at
                && fragment.position() + fragment.length() - block.position() >= at) {
                letter = fragment.charFormat();
                break;
            }
        }
        painter->save();
        painter->setPen(letter.hasProperty(QTextFormat::ForegroundBrush)
                            ? letter.foreground().color()
                            : palette.color(QPalette::Text));
        painter->drawGlyphRun(baseline, hyphen);
        painter->restore();
    }
}

// Where a laid-out block's lines are drawn from.
QPointF linesOrigin(QAbstractTextDocumentLayout *layout, const QTextBlock &block)
{
    return layout->blockBoundingRect(block).topLeft() - block.layout()->boundingRect().topLeft();
}

// The top of a table row's first lines, the least of its cells'.
std::optional<double> rowTop(QAbstractTextDocumentLayout *layout, QTextTable *table, int row)
{
    std::optional<double> top;
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(row, column);
        if (!cell.isValid() || cell.row() != row)
            continue;
        const QTextBlock block = cell.firstCursorPosition().block();
        const double y = layout->blockBoundingRect(block).top();
        top = top ? std::min(*top, y) : y;
    }
    return top;
}

// Qt draws a table's heading again at the top of each page the table goes on to, directly
// above the first row there, without the hyphens this draws: they are drawn with it.
void drawHyphensOfRepeatedHeadings(QPainter *painter, QTextDocument *document, const QRectF &clip,
                                   const QPalette &palette)
{
    const double pageHeight = document->pageSize().height();
    if (pageHeight <= 0)
        return;
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    std::vector<QTextFrame *> frames {document->rootFrame()};
    while (!frames.empty()) {
        QTextFrame *frame = frames.back();
        frames.pop_back();
        const QList<QTextFrame *> children = frame->childFrames();
        frames.insert(frames.end(), children.begin(), children.end());
        auto *table = qobject_cast<QTextTable *>(frame);
        const int headerRows
            = table ? std::min(table->format().headerRowCount(), table->rows() - 1) : 0;
        if (headerRows <= 0 || !layout->frameBoundingRect(table).intersects(clip))
            continue;
        const std::optional<double> firstBody = rowTop(layout, table, headerRows);
        if (!firstBody)
            continue;
        // The page the clip shows, and the first row whose top stands on it; the rows stand
        // in their order down the pages.
        const int page = int(std::floor((clip.top() + clip.bottom()) / 2 / pageHeight));
        if (page <= int(*firstBody / pageHeight))
            continue;
        int low = headerRows + 1;
        int high = table->rows();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            const std::optional<double> top = rowTop(layout, table, middle);
            if (top && int(*top / pageHeight) >= page)
                high = middle;
            else
                low = middle + 1;
        }
        const std::optional<double> top
            = low < table->rows() ? rowTop(layout, table, low) : std::nullopt;
        if (!top || int(*top / pageHeight) != page)
            continue;
        const QPointF offset(0, *top - *firstBody);
        for (int header = 0; header < headerRows; ++header) {
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(header, column);
                if (!cell.isValid() || cell.row() != header || cell.column() != column)
                    continue;
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    const QTextBlock block = it.currentBlock();
                    if (block.isValid() && block.layout() && block.layout()->lineCount() > 1)
                        drawHyphensOfBlock(painter, block, linesOrigin(layout, block) + offset,
                                           clip, palette);
                }
            }
        }
    }
}

} // namespace

void drawHyphensOfBrokenWords(QPainter *painter, QTextDocument *document, const QRectF &clip,
                              const QPalette &palette)
{
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    if (const auto *fragment = qobject_cast<const EPubFragmentDocument *>(document)) {
        for (const QTextBlock &block : fragment->blocksOfSeveralLines(clip))
            drawHyphensOfBlock(painter, block, linesOrigin(layout, block), clip, palette);
    } else {
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const QTextLayout *lines = block.layout();
            if (!lines || lines->lineCount() < 2)
                continue;
            if (!layout->blockBoundingRect(block).intersects(clip))
                continue;
            drawHyphensOfBlock(painter, block, linesOrigin(layout, block), clip, palette);
        }
    }
    drawHyphensOfRepeatedHeadings(painter, document, clip, palette);
}

QImage renderFragmentPage(QTextDocument *document, int page, QSize imageSize, const QPointF &offset,
                          const QSizeF &scaledPageSize)
{
    QImage image(imageSize, QImage::Format_RGB16);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    const QSizeF size
        = document->pageSize().isValid() ? document->pageSize() : EPubContext::DefaultPageSize;
    const QRectF band(0, page * size.height(), size.width(), size.height());
    const double scale = scaledPageSize.height() / size.height();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-offset);
    painter.scale(scale, scale);
    painter.translate(-band.topLeft());
    drawFragment(document, &painter, band);
    painter.end();
    return image;
}

void drawFragment(QTextDocument *document, QPainter *painter, const QRectF &clip)
{
    QAbstractTextDocumentLayout::PaintContext context;
    context.cursorPosition = -1;
    context.clip = clip;
    context.palette = printPalette();
    const auto *fragment = qobject_cast<const EPubFragmentDocument *>(document);
    if (fragment)
        fragment->drawBackgroundPictures(painter, clip);
    document->documentLayout()->draw(painter, context);
    drawHyphensOfBrokenWords(painter, document, clip, context.palette);
    // The PDF writer strokes such letters in their own text object.
    if (fragment && !dynamic_cast<TextPdfWriter *>(painter->device()))
        fragment->drawEmboldening(painter, clip);
}
