/*
 * Changes to the replicated text arrive through callbacks that the constructor installs, and are
 * replayed on the layout document at the same character positions, so both must hold the same
 * characters for the indexes to agree. Text edits first let the host move its positions, then
 * measure the old layout, edit it, and report the result. Formatting flows downwards: a paragraph
 * change re-inserts the paragraph's text and sends it through rangesFormatted, which cuts it by
 * format run and hands the pieces to formatText. That last step also gives inline images their
 * format back, since setting a character format strips it.
 */
#include "text/textmirror.h"

#include "text/scenetextitem-log.h"
#include "text/textcomposition.h"
#include "text/textlistmarkers.h"

#include "scene/items/sceneresourcemanager.h"
#include "scene/text/cursorgeometry.h"
#include "scene/text/textformats.h"

#include "shared/formatters.h"
#include "shared/log.h"

#include "pestd/scope_guard.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>

using scene::ParagraphStyle;

TextMirror::TextMirror(crdt::TextDocument &text, QTextDocument &document,
                       const TextFormats &formats, TextComposition &composition,
                       TextListMarkers &lists, Host &host)
    : m_text(text),
      m_document(document),
      m_formats(formats),
      m_composition(composition),
      m_lists(lists),
      m_host(host)
{
    m_text.textInserted
        = [this](int position, const QString &inserted, const crdt::FormatState &state) {
              textInserted(position, inserted, state);
          };
    m_text.textRemoved = [this](int position, int length) { textRemoved(position, length); };
    m_text.imageInserted
        = [this](int position, const QUuid &image) { imageInserted(position, image); };
    // The character goes with the text removal that comes with it.
    m_text.imageRemoved = [](const QUuid &) {};
    // Without a previous style, formatParagraph reads the old one from the layout, which still
    // holds it at this point.
    m_text.paragraphFormatted
        = [this](int position, const crdt::ParagraphFormatting::StyleObject &style) {
              paragraphFormatted(position, style, std::nullopt);
          };
    m_text.rangesFormatted
        = [this](const std::vector<crdt::VisualRange> &ranges) { rangesFormatted(ranges); };
}

int TextMirror::preeditCursorOffset() const
{
    return m_composition.preeditCursorOffset();
}

void TextMirror::setCursorCharFormat(QTextCursor &cursor, const crdt::FormatState &state) const
{
    LOG_DEBUG(lcSceneTextItem, "set cursor char format={}", state);
    // Starting from the cursor's own format keeps the properties not touched here.
    QTextCharFormat format = cursor.charFormat();
    // Next to an inline image the cursor reports the image's format; text must not become
    // an image. Images get their look back from the image table.
    for (const int property : {int(QTextFormat::ObjectType), int(QTextFormat::ImageName),
                               int(QTextFormat::ImageWidth), int(QTextFormat::ImageHeight)})
        format.clearProperty(property);
    const QTextCharFormat blockFormat = cursor.blockCharFormat();
    int weight = QFont::Normal;
    // A bold value below 1 means the run does not ask for bold, so the weight is the paragraph's
    // own where its block format sets one, and normal otherwise. Bold text takes a weight that
    // depends on the paragraph style.
    if (state.bold < 1) {
        if (blockFormat.hasProperty(QTextFormat::FontWeight))
            weight = blockFormat.fontWeight();
    } else {
        weight = boldWeightFor(paragraphStyleOf(m_formats, cursor.block()));
    }
    format.setFontWeight(weight);
    format.setFontItalic(state.italic < 1 ? blockFormat.fontItalic() : true);
    // With a selection, as in formatText, this reformats the selected characters; without one, as
    // in textInserted, it sets the format for the next insertion.
    cursor.setCharFormat(format);
}

void TextMirror::textInserted(int pos, const QString &text, const crdt::FormatState &state)
{
    LOG_DEBUG(lcSceneTextItem, "onTextInserted: index={}, length={}", pos, text.size());
    const int inserted = static_cast<int>(text.size());
    m_host.moveOverEdit(pos, inserted);
    // Must be taken before the edit: it holds the old layout's measures, which changeArea and the
    // height comparison below set against the new ones.
    const CursorGeometry before(&m_document, pos, preeditCursorOffset());

    QTextCursor cursor(&m_document);
    cursor.setPosition(pos);
    setCursorCharFormat(cursor, state);
    // For "ab\ncd" the line feed is at 2: "ab\n" goes in first, the new paragraph is made plain,
    // and "cd" follows. Only the first line feed is treated this way; the text after it is
    // inserted in one go.
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'));
    if (lineFeed < 0) {
        cursor.insertText(text);
    } else {
        // The layout turns each line feed into a block break; the new paragraph starts
        // plain whatever the one it was split from is, as the replicated text holds no
        // style for it yet.
        cursor.insertText(text.left(lineFeed + 1));
        applyParagraphStyle(m_formats, cursor,
                            ParagraphStyle::fromTextProperties(ParagraphStyle::StyleObject {}));
        if (lineFeed + 1 < text.size()) {
            // Set again because weight and italic fall back on the block's character format, and
            // the cursor now stands in a new paragraph with a newly applied style.
            setCursorCharFormat(cursor, state);
            cursor.insertText(text.mid(lineFeed + 1));
        }
    }
    m_host.markLayoutDirty(before.changeArea(pos + inserted, inserted));

    m_composition.textInserted(pos, inserted);

    m_host.textInserted(pos, text);
    m_host.lengthChanged();

    // The cursor stands behind the inserted text, in the paragraph that now holds the tail of the
    // split one. Inserting "\n" at 2 of "abcd" leaves it at 3, and "cd" is laid out anew as a
    // plain paragraph with its character formats put back. formatParagraph reports the height
    // itself, hence the early return. At the end of the document there is no tail to restyle.
    if (lineFeed >= 0 && !cursor.atEnd()) {
        paragraphFormatted(cursor.position(), ParagraphStyle::StyleObject {}, std::nullopt);
        return;
    }
    if (m_document.size().height() != before.documentSize.height())
        m_host.heightChanged();
}

void TextMirror::textRemoved(int pos, int length)
{
    LOG_DEBUG(lcSceneTextItem, "onTextRemoved: pos={}, length={}", pos, length);
    m_host.moveOverEdit(pos, -length);
    // Measured at the end of the removed range, while those characters are still in the layout.
    const CursorGeometry before(&m_document, pos + length, preeditCursorOffset());

    QTextCursor cursor(&m_document);
    cursor.setPosition(pos);
    cursor.setPosition(pos + length, QTextCursor::KeepAnchor);
    // Selected text shows a block break as a paragraph separator, not as a line feed. Finding one
    // means that the removal joins paragraphs.
    if (cursor.selectedText().contains(QChar::ParagraphSeparator)) {
        // Read before the removal, as joining blocks may change the block's format.
        // formatParagraph needs it to tell whether a numbered item was there and how far the
        // height may have changed.
        const ParagraphStyle previous = paragraphStyleOf(m_formats, m_document.findBlock(pos));
        cursor.removeSelectedText();
        // The style of the joined paragraph is taken from the replicated text, not from whichever
        // block format the layout kept.
        const auto style = m_text.styleOf(m_text.paragraphAt(pos).anchor);
        paragraphFormatted(pos, style, previous);
    } else {
        cursor.removeSelectedText();
    }
    m_host.markLayoutDirty(before.changeArea(pos, -length));

    m_composition.textRemoved(pos, length);

    m_host.textRemoved(pos, length);
    if (m_document.size().height() != before.documentSize.height())
        m_host.heightChanged();
    m_host.lengthChanged();
}

void TextMirror::rangesFormatted(const std::vector<crdt::VisualRange> &ranges)
{
    LOG_DEBUG(lcSceneTextItem, "onRangeFormattingChanged: no.ranges={}", ranges.size());
    if (ranges.empty())
        return;
    // A negative position means that there is no run, here and after next(). The runs are walked
    // forward only, starting at the first range, so the ranges have to come in ascending order.
    crdt::FormatInfo run = m_text.formatInfo(ranges.front().start);
    if (run.position < 0)
        return;
    for (const crdt::VisualRange &range : ranges) {
        const int start = range.start;
        const int end = range.end;
        LOG_DEBUG(lcSceneTextItem, "range: {}-{}", start, end);
        int offset = 0;
        // Cuts the range at the run borders. For the range 3-10 over runs 0-5 and 5-15, the first
        // pass formats 3-5 and sets offset to 2, the second formats 5-10 and sets it to 7, which
        // ends the loop.
        while (offset < end - start) {
            if (run.position < 0) {
                LOG_WARNING(lcSceneTextItem, "invalid format info (reached end)");
                return;
            }
            const int runEnd = run.position + run.length;
            if (runEnd >= start) {
                const int segmentEnd = std::min(end, runEnd);
                LOG_DEBUG(lcSceneTextItem, "- current: {}-{} offset: {} info: {}-{} {}",
                          start + offset, segmentEnd, offset, run.position, runEnd, run.state);
                formatText(start + offset, segmentEnd, run);
                run.next();
                offset = segmentEnd - start;
            } else {
                // This run ends before the range starts, so it is passed over without moving
                // offset.
                run.next();
                if (run.position < 0) {
                    LOG_WARNING(lcSceneTextItem, "invalid format info (reached end)");
                    return;
                }
            }
        }
        if (run.position < 0)
            return;
    }
}

void TextMirror::paragraphFormatted(int pos, const crdt::ParagraphFormatting::StyleObject &style,
                                    std::optional<ParagraphStyle> previousStyle)
{
    LOG_DEBUG(lcSceneTextItem, "onParagraphFormatted: start={}, style={}", pos,
              static_cast<int>(style.baseStyle));
    // Any position inside the paragraph will do, as it is widened to the whole block. A block's
    // length counts its separator: "abc" starting at 4 has length 4 and gives the range 4 to 7. A
    // position outside the document is ignored.
    const QTextBlock block = m_document.findBlock(pos);
    if (block.isValid())
        formatParagraph(block.position(), block.position() + block.length() - 1, style,
                        previousStyle);
}

void TextMirror::imageInserted(int pos, const QUuid &imageId)
{
    QTextCursor cursor(&m_document);
    // Selects the one character at pos, so the object replacement character must already have been
    // inserted by textInserted; styleInlineImage refuses any other selection.
    cursor.setPosition(pos);
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    LOG_DEBUG(lcSceneTextItem, "LOADING INLINE IMAGE WITH ID {}", imageId.toString());
    // The character stays plain until the item is attached: attaching replays the text.
    SceneResourceManager *images = m_host.images();
    if (!images) {
        LOG_DEBUG(lcSceneTextItem, "no image table for inline image {}", imageId.toString());
        return;
    }
    styleInlineImage(cursor, *images, imageId);
}

// Gives no name both when there is no image table and when the table does not know the image;
// formatText then leaves the character without an image format.
std::optional<QString> TextMirror::inlineImageName(const QUuid &imageId) const
{
    const SceneResourceManager *images = m_host.images();
    if (!images)
        return std::nullopt;
    const std::optional<ImageDesc> description = images->descriptor(imageId);
    if (!description)
        return std::nullopt;
    return description->name.value;
}

void TextMirror::formatText(int start, int end, const crdt::FormatInfo &run)
{
    LOG_DEBUG(lcSceneTextItem, "format text [{},{}] style:{}", start, end, run.state);
    const QSizeF oldSize = m_document.size();
    QTextCursor cursor(&m_document);
    cursor.setPosition(start);
    const QTextBlock previousBlock = cursor.block().previous();
    const double imageWidth = m_document.textWidth();
    const bool isLink = run.state.link > 0;

    {
        // The edit block joins the changes of all pieces into one. It has to end with this scope,
        // before the new size is read below, because the layout learns of the changes only when
        // the edit block closes.
        cursor.beginEditBlock();
        const pestd::scope_guard endEditBlock([&cursor] { cursor.endEditBlock(); });
        for (int pieceStart = start; pieceStart < end;) {
            cursor.setPosition(pieceStart);
            // Pieces stop at paragraph ends because the formats fall back on the block they are
            // in. For "ab" and "cd" as two paragraphs, the range 0-5 is handled as 0-2 and 3-5.
            const int blockEnd = cursor.block().position() + cursor.block().length() - 1;
            const int pieceEnd = std::min(end, blockEnd);

            std::vector<std::pair<QUuid, int>> images;
            // setCursorCharFormat removes the image properties from the whole piece, so the images
            // in it are collected here and get their format merged back below.
            m_text.notifyImages(pieceStart, pieceEnd - pieceStart,
                                [&images](const QUuid &image, int position) {
                                    images.emplace_back(image, position);
                                });

            cursor.setPosition(pieceEnd, QTextCursor::KeepAnchor);
            setCursorCharFormat(cursor, run.state);
            // Links carry their look and target in the layout, where hit tests, copying and
            // export read them.
            QTextCharFormat linkFormat;
            applyLinkFormat(linkFormat, isLink, cursor.blockCharFormat());
            if (isLink)
                linkFormat.setAnchorHref(run.linkTarget());
            cursor.mergeCharFormat(linkFormat);

            for (const auto &[image, position] : images) {
                const std::optional<QString> name = inlineImageName(image);
                if (!name) {
                    LOG_WARNING(lcSceneTextItem, "Couldn't find ImageDesc for reference id {}",
                                image.toString());
                    continue;
                }
                cursor.setPosition(position);
                cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
                // Guards against the replicated text and the layout disagreeing about this
                // position: an image format on an ordinary letter would turn it into a picture.
                if (cursor.selectedText() != QString(QChar::ObjectReplacementCharacter)) {
                    LOG_WARNING(lcSceneTextItem,
                                "Tried to style non-object-replacement-character as an image");
                    continue;
                }
                QTextImageFormat imageFormat;
                imageFormat.setName(*name);
                imageFormat.setWidth(imageWidth);
                cursor.mergeCharFormat(imageFormat);
            }
            // The paragraph separator keeps its format.
            pieceStart = pieceEnd + 1;
        }
    }

    const QSizeF newSize = m_document.size();
    // Repainting starts at the middle of the paragraph before the first changed one, or at the top
    // if there is none. With that paragraph at 100, 40 high, and a document growing from 300 to
    // 340, the area runs from 120 and is 220 high. The larger of both sizes is used so that space
    // given up by a shrinking text is repainted too.
    const double top = previousBlock.isValid()
        ? m_document.documentLayout()->blockBoundingRect(previousBlock).center().y()
        : 0;
    m_host.markLayoutDirty(QRectF(0, top, std::max(oldSize.width(), newSize.width()),
                                  std::max(oldSize.height(), newSize.height()) - top));
    m_host.heightChanged();
    m_host.textFormatted(start, end - start);
}

void TextMirror::formatParagraph(int start, int end,
                                 const crdt::ParagraphFormatting::StyleObject &style,
                                 std::optional<ParagraphStyle> previousStyle)
{
    LOG_DEBUG(lcSceneTextItem, "- format paragraph [{},{}] style:{}", start, end,
              static_cast<int>(style.baseStyle));
    QTextCursor cursor(&m_document);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    // A caller that has already altered the block passes the old style; otherwise it must be read
    // here, before the new style replaces it.
    const ParagraphStyle oldStyle
        = previousStyle ? *previousStyle : paragraphStyleOf(m_formats, cursor.block());
    const ParagraphStyle newStyle = ParagraphStyle::fromTextProperties(style);
    const QSizeF oldSize = m_document.size();

    // Re-inserted text takes the new block character format; the character formats of the
    // replicated text go back on top of it below.
    const QString text = cursor.selectedText();
    // The style is applied while the paragraph is empty, so the order of removing, styling and
    // inserting matters. The separator at end is not selected, so the block itself survives.
    cursor.removeSelectedText();
    applyParagraphStyle(m_formats, cursor, newStyle);
    cursor.insertText(text);
    // Restores bold, italics, links and inline images, all lost when the text went back in as
    // plain characters. An empty paragraph has nothing to restore.
    if (start < end)
        rangesFormatted({crdt::VisualRange {start, end}});
    // Either style counts: a paragraph that leaves a list changes the numbers after it just as one
    // that joins it does.
    if (oldStyle.isNumberedList() || newStyle.isNumberedList())
        m_lists.renumber(start);

    const QSizeF newSize = m_document.size();
    // A third candidate for the height, from the change in line height alone: 300 with lines going
    // from 40 to 60 gives 320. The area starts at the top and takes the largest of the three.
    const double grown
        = oldSize.height() + m_formats.lineHeight(newStyle) - m_formats.lineHeight(oldStyle);
    m_host.markLayoutDirty(QRectF(0, 0, std::max(oldSize.width(), newSize.width()),
                                  std::max({oldSize.height(), newSize.height(), grown})));
    m_host.paragraphFormatted(start, newStyle);
    m_host.heightChanged();
}

void TextMirror::styleInlineImage(QTextCursor &cursor, SceneResourceManager &images,
                                  const QUuid &imageId)
{
    if (cursor.selectedText() != QString(QChar::ObjectReplacementCharacter)) {
        LOG_WARNING(lcSceneInlineImage,
                    "Tried to style non-object-replacement-character as an image");
        return;
    }
    const std::optional<ImageDesc> description = images.descriptor(imageId);
    if (!description) {
        LOG_WARNING(lcSceneInlineImage, "Image description not found");
        return;
    }
    const QString &name = description->name.value;
    QTextDocument *document = cursor.document();
    const QUrl url(name);
    // The image is stored in the document under its name, so the file is read and decoded once per
    // document, however often the image occurs.
    if (!document->resource(QTextDocument::ImageResource, url).isValid()) {
        // An image that cannot be read stays a plain character; the next insertion of it
        // tries again.
        QImage image;
        if (images.loadImageFile(name, &image) != 0 || image.isNull())
            return;
        document->addResource(QTextDocument::ImageResource, url, image);
    }
    QTextImageFormat format;
    format.setName(name);
    // Only the width is set; the layout derives the height from the picture's proportions.
    format.setWidth(document->textWidth());
    cursor.mergeCharFormat(format);
}

void TextMirror::setInlineImageWidth(double width)
{
    // Collected first: changing a format splits the fragments a walk would be on.
    std::vector<int> images;
    // The positions stay valid through the second loop because merging a format moves no
    // characters. A character at index 3 of a block starting at 10 is recorded as 13.
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == QChar::ObjectReplacementCharacter)
                images.push_back(block.position() + static_cast<int>(i));
        }
    }
    QTextImageFormat widthFormat;
    widthFormat.setWidth(width);
    QTextCursor cursor(&m_document);
    cursor.beginEditBlock();
    for (const int position : images) {
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        // A replacement character can still be plain here, for instance when its image could not
        // be read. It is skipped, as a width alone would not make it an image.
        if (!cursor.charFormat().isImageFormat()) {
            LOG_WARNING(lcSceneInlineImage,
                        "Non image-formatted Object Replacement Character found. Skipping.");
            continue;
        }
        cursor.mergeCharFormat(widthFormat);
    }
    // The host is told nothing of the new width, neither an area to repaint nor a changed height;
    // that is left to the caller.
    cursor.endEditBlock();
}
