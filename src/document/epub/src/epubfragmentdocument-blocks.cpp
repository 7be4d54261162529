// The reader's layout applied to a fragment's paragraphs, and the passes that mend what
// Qt's layout makes of its anchors, pictures and blank end.

#include "epubfragmentdocument.h"

#include "epub/epublanguage.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>

#include <vector>

void setCharFormats(QTextDocument *document, const std::vector<CharFormatRange> &ranges)
{
    if (ranges.empty())
        return;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const CharFormatRange &range : ranges) {
        cursor.setPosition(range.position);
        cursor.setPosition(range.position + range.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(range.format);
    }
    cursor.endEditBlock();
}

void applyBlockFormats(QTextDocument *document, const EPubContext::Layout &layout,
                       const QString &language)
{
    const QStringList families {layout.fontName};
    const int direction = isRightToLeftLanguage(language) ? Qt::RightToLeft : Qt::LeftToRight;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        cursor.setPosition(block.position());
        QTextBlockFormat format = block.blockFormat();
        // Preformatted text keeps its spaces and line breaks, but a page has no room to
        // scroll: a line wider than the page wraps, or its end would be cut off on the
        // screen and in the printed book.
        const bool preformatted = format.nonBreakableLines();
        if (preformatted) {
            format.setNonBreakableLines(false);
            cursor.setBlockFormat(format);
        }
        if (format.intProperty(QTextFormat::LayoutDirection) != direction) {
            format.setLayoutDirection(Qt::LayoutDirection(direction));
            cursor.setBlockFormat(format);
        }
        // The reader's alignment is for the body text: a heading keeps the book's, or a
        // wrapped title would be spread across the page, and so does preformatted text,
        // whose wrapped lines would have their letters and spaces spread apart.
        const int alignment = int(format.alignment());
        if (format.headingLevel() == 0 && !preformatted
            && (alignment == Qt::AlignLeft || alignment == Qt::AlignJustify)
            && alignment != layout.textAlignment) {
            format.setAlignment(Qt::Alignment(layout.textAlignment));
            cursor.setBlockFormat(format);
        }
        if (layout.fontName.isEmpty())
            continue;
        struct Range
        {
            int position;
            int length;
            QTextCharFormat format;
        };
        QList<Range> ranges;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat charFormat = fragment.charFormat();
            charFormat.setProperty(QTextFormat::FontFamilies, families);
            ranges.append({fragment.position(), fragment.length(), charFormat});
        }
        QTextCursor range(document);
        for (const Range &r : ranges) {
            range.setPosition(r.position);
            range.setPosition(r.position + r.length, QTextCursor::KeepAnchor);
            range.setCharFormat(r.format);
        }
    }
    cursor.endEditBlock();
}

namespace {

// A paragraph of spaces and line breaks alone, or a rule that nothing follows, that no link
// points at: one that draws anything else (a picture, a list's bullet, a table's cell) is
// never blank.
bool isBlankBlock(const QTextBlock &block)
{
    if (!block.text().trimmed().isEmpty() || block.charFormat().isAnchor() || block.textList()
        || QTextCursor(block).currentTable())
        return false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isAnchor())
            return false;
    }
    return true;
}

} // namespace

void dropTrailingBlankBlocks(QTextDocument *document)
{
    // Chapters often end in an empty paragraph or a line break; when that is all that is left
    // for another page, the page would be printed blank.
    QTextBlock last = document->lastBlock();
    QTextBlock kept = last;
    // The paragraph after a table or a frame is the document's own, and a removal from inside
    // the frame to past its end takes the whole frame with it: paragraphs go only while the
    // one before them stands in the same frame.
    const QTextFrame *frame = QTextCursor(last).currentFrame();
    while (kept.isValid() && kept != document->begin() && isBlankBlock(kept)
           && QTextCursor(kept.previous()).currentFrame() == frame)
        kept = kept.previous();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    if (kept != last) {
        // The paragraph left last takes the format of the last one removed: it gets its own
        // back.
        const QTextBlockFormat format = kept.blockFormat();
        const QTextCharFormat charFormat = kept.charFormat();
        cursor.setPosition(kept.position() + kept.length() - 1);
        cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setBlockFormat(format);
        cursor.setBlockCharFormat(charFormat);
    }
    // A line break that ends the last paragraph opens a line with nothing on it, which a
    // browser does not show: on its own on a page, it printed as a blank page.
    kept = document->lastBlock();
    const QString text = kept.text();
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    if (text.indexOf(QChar::LineSeparator, end) >= 0 && !QTextCursor(kept).currentTable()) {
        cursor.setPosition(kept.position() + int(end));
        cursor.setPosition(kept.position() + int(text.size()), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
}

void moveAnchorsToBlocks(QTextDocument *document)
{
    // The target of a link (an element's id) becomes the name of an anchor on the first
    // letter of the text that follows it, so that letter's format differs from the next
    // one's, and Qt shapes an Arabic letter so cut off as a letter alone: it stands apart
    // from the rest of its word on the page, and readers of the printed text take it for a
    // word of its own. A name at the start of a paragraph is kept by the paragraph instead,
    // where anchors are looked up first, and the letter keeps the format of its word.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextBlock::iterator first = block.begin();
        if (first.atEnd())
            continue;
        const QTextFragment fragment = first.fragment();
        QTextCharFormat format = fragment.charFormat();
        const QStringList names = format.anchorNames();
        if (!format.isAnchor() || names.isEmpty() || !format.anchorHref().isEmpty())
            continue;
        QTextCharFormat blockFormat = block.charFormat();
        blockFormat.setAnchor(true);
        blockFormat.setAnchorNames(blockFormat.anchorNames() + names);
        cursor.setPosition(block.position());
        cursor.setBlockCharFormat(blockFormat);
        format.clearProperty(QTextFormat::IsAnchor);
        format.clearProperty(QTextFormat::AnchorName);
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    cursor.endEditBlock();
}

void breakLinesBeforeImages(QTextDocument *document)
{
    // Qt's engine takes a picture for a letter: a picture too wide for what is left of a
    // line moves to the next one, but the line it leaves is justified across the width as
    // if it went on, and it is made as tall as the picture, with the picture's height as
    // space around its text. A picture with no paragraph of its own (an <img> after a <p>)
    // joins the paragraph before it and always does this. A line break of the text's own
    // before such a picture ends that line as the last of its paragraph: it is set as the
    // paragraph's last line is, at the height of its own letters.
    std::vector<int> breaks;
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (!text.contains(QChar::ObjectReplacementCharacter))
            continue;
        // Lays the block out, with every block before it.
        layout->blockBoundingRect(block);
        const QTextLayout *lines = block.layout();
        for (int i = 1; i < lines->lineCount(); ++i) {
            const int start = lines->lineAt(i).textStart();
            if (start <= 0 || start >= text.size()
                || text.at(start) != QChar::ObjectReplacementCharacter
                || text.at(start - 1) == QChar::LineSeparator)
                continue;
            const int position = block.position() + start;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (position < fragment.position()
                    || position >= fragment.position() + fragment.length())
                    continue;
                if (fragment.charFormat().isImageFormat())
                    breaks.push_back(position);
                break;
            }
        }
    }
    if (breaks.empty())
        return;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // From the last, so that the positions before it stay where they were.
    for (auto it = breaks.rbegin(); it != breaks.rend(); ++it) {
        cursor.setPosition(*it);
        cursor.insertText(QString(QChar::LineSeparator));
    }
    cursor.endEditBlock();
}

namespace {

// The size a picture is laid out at: its own where the format gives none (an inline SVG's
// raster, an <img> the book left unsized).
QSizeF pictureSize(QTextDocument *document, const QTextImageFormat &format)
{
    QSizeF size(format.width(), format.height());
    if (size.width() > 0 && size.height() > 0)
        return size;
    const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(format.name()));
    QImage image = resource.value<QImage>();
    if (image.isNull() && resource.userType() == QMetaType::QByteArray)
        image = QImage::fromData(resource.toByteArray());
    if (image.isNull())
        return {};
    if (size.width() > 0)
        return QSizeF(size.width(), size.width() * image.height() / image.width());
    if (size.height() > 0)
        return QSizeF(size.height() * image.width() / image.height(), size.height());
    return image.size();
}

} // namespace

void fitPicturesToPageHeight(QTextDocument *document, double textHeight)
{
    // A picture fitted to the page's height still stands on its line's baseline, below which
    // the line keeps room for its letters' descent, and its paragraph may have a margin
    // above: with large text the line is taller than a page, so the layout leaves the page
    // it would start empty and puts it on the next. Such a picture is made as much smaller.
    std::vector<CharFormatRange> fits;
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!block.text().contains(QChar::ObjectReplacementCharacter))
            continue;
        layout->blockBoundingRect(block);
        const QTextLayout *lines = block.layout();
        const double top = block.blockFormat().topMargin();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const double excess = top + line.height() - textHeight;
            if (excess <= 0)
                continue;
            const int begin = block.position() + line.textStart();
            const int end = begin + line.textLength();
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.position() < begin || fragment.position() >= end
                    || !fragment.charFormat().isImageFormat())
                    continue;
                QTextImageFormat format = fragment.charFormat().toImageFormat();
                const QSizeF size = pictureSize(document, format);
                if (size.height() <= excess)
                    continue;
                const double scale = (size.height() - excess) / size.height();
                format.setHeight(size.height() - excess);
                format.setWidth(size.width() * scale);
                fits.push_back({fragment.position(), 1, format});
            }
        }
    }
    setCharFormats(document, fits);
}
