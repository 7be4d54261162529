// The handlers of the replicated text's notifications: each brings one change into the
// layout document, shifts the cursor, selection and compose range over it, marks the area
// it covers dirty and reports it.

#include "scene/text/scenetextitem.h"

#include "text/scenetextitem-log.h"
#include "text/textcomposition.h"

#include "shared/formatters.h"
#include "shared/log.h"

#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

using scene::ParagraphStyle;

void SceneTextItem::markAreaDirty(const QRectF &dirtyArea)
{
    if (!m_host)
        return;
    markSceneDirty(dirtyArea.translated(textOrigin()));
}

void SceneTextItem::markRangeDirty(int start, int end)
{
    const CursorGeometry geometry(&m_document, start, preeditCursorOffset());
    markAreaDirty(geometry.changeArea(end, 0).adjusted(-1, -1, 1, 1));
}

void SceneTextItem::markBoundsDirty()
{
    if (m_host)
        markSceneDirty(boundingRect());
}

bool SceneTextItem::checkLength() const
{
    const int crdtLength = m_text.length();
    if (crdtLength == length())
        return true;
    LOG_WARNING(lcSceneTextItem, "mismatch between crdt length '{}' and document length '{}'",
                crdtLength, length());
    return false;
}

void SceneTextItem::setCursorCharFormat(QTextCursor &cursor, const crdt::FormatState &state)
{
    LOG_DEBUG(lcSceneTextItem, "set cursor char format={}", state);
    QTextCharFormat format = cursor.charFormat();
    // Next to an inline image the cursor reports the image's format; text must not become
    // an image. Images get their look back from the image table.
    for (const int property : {int(QTextFormat::ObjectType), int(QTextFormat::ImageName),
                               int(QTextFormat::ImageWidth), int(QTextFormat::ImageHeight)})
        format.clearProperty(property);
    const QTextCharFormat blockFormat = cursor.blockCharFormat();
    int weight = QFont::Normal;
    if (state.bold < 1) {
        if (blockFormat.hasProperty(QTextFormat::FontWeight))
            weight = blockFormat.fontWeight();
    } else {
        weight = boldWeightFor(paragraphStyleOfBlock(cursor.block()));
    }
    format.setFontWeight(weight);
    format.setFontItalic(state.italic < 1 ? blockFormat.fontItalic() : true);
    cursor.setCharFormat(format);
}

void SceneTextItem::onTextInserted(int pos, const QString &text, const crdt::FormatState &state)
{
    LOG_DEBUG(lcSceneTextItem, "onTextInserted: index={}, length={}", pos, text.size());
    const int inserted = static_cast<int>(text.size());
    adjustCursorAndSelection(pos, inserted);
    const CursorGeometry before(&m_document, pos, preeditCursorOffset());

    QTextCursor cursor(&m_document);
    cursor.setPosition(pos);
    setCursorCharFormat(cursor, state);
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
            setCursorCharFormat(cursor, state);
            cursor.insertText(text.mid(lineFeed + 1));
        }
    }
    markAreaDirty(before.changeArea(pos + inserted, inserted));

    m_composition->textInserted(pos, inserted);

    Q_EMIT textInserted(this, pos, text);
    Q_EMIT lengthChanged(length());

    if (lineFeed >= 0 && !cursor.atEnd()) {
        onParagraphFormatted(cursor.position(), ParagraphStyle::StyleObject {}, std::nullopt);
        return;
    }
    if (height() != before.documentSize.height())
        Q_EMIT heightChanged();
}

void SceneTextItem::onTextRemoved(int pos, int length)
{
    LOG_DEBUG(lcSceneTextItem, "onTextRemoved: pos={}, length={}", pos, length);
    adjustCursorAndSelection(pos, -length);
    const CursorGeometry before(&m_document, pos + length, preeditCursorOffset());

    QTextCursor cursor(&m_document);
    cursor.setPosition(pos);
    cursor.setPosition(pos + length, QTextCursor::KeepAnchor);
    if (cursor.selectedText().contains(QChar::ParagraphSeparator)) {
        const ParagraphStyle previous = paragraphStyleAt(pos);
        cursor.removeSelectedText();
        const auto style = m_text.styleOf(m_text.paragraphAt(pos).anchor);
        onParagraphFormatted(pos, style, previous);
    } else {
        cursor.removeSelectedText();
    }
    markAreaDirty(before.changeArea(pos, -length));

    m_composition->textRemoved(pos, length);

    Q_EMIT textRemoved(this, pos, length);
    if (height() != before.documentSize.height())
        Q_EMIT heightChanged();
    Q_EMIT lengthChanged(this->length());
}

void SceneTextItem::onRangeFormattingChanged(const std::vector<crdt::VisualRange> &ranges)
{
    LOG_DEBUG(lcSceneTextItem, "onRangeFormattingChanged: no.ranges={}", ranges.size());
    if (ranges.empty())
        return;
    crdt::FormatInfo run = m_text.formatInfo(ranges.front().start);
    if (run.position < 0)
        return;
    for (const crdt::VisualRange &range : ranges) {
        const int start = range.start;
        const int end = range.end;
        LOG_DEBUG(lcSceneTextItem, "range: {}-{}", start, end);
        int offset = 0;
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

void SceneTextItem::onParagraphFormatted(int pos,
                                         const crdt::ParagraphFormatting::StyleObject &style,
                                         std::optional<ParagraphStyle> prevStyle)
{
    LOG_DEBUG(lcSceneTextItem, "onParagraphFormatted: start={}, style={}", pos,
              static_cast<int>(style.baseStyle));
    const QTextBlock block = m_document.findBlock(pos);
    if (block.isValid())
        formatParagraph(block.position(), block.position() + block.length() - 1, style, prevStyle);
}

void SceneTextItem::onInlineImageInserted(int pos, const QUuid &imageId)
{
    QTextCursor cursor(&m_document);
    cursor.setPosition(pos);
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    LOG_DEBUG(lcSceneTextItem, "LOADING INLINE IMAGE WITH ID {}", imageId.toString());
    styleInlineImageFromScene(cursor, imageId);
}

void SceneTextItem::onInlineImageRemoved(const QUuid &imageId)
{
    // The character goes with the text removal that comes with it.
    (void)imageId;
}
