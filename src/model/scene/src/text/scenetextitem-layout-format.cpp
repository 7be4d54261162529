// Character format runs and paragraph styles of the replicated text, applied to the layout
// document, the list numbers of numbered paragraphs, and the style codes of the replicated
// text as character style flags and back.

#include "scene/text/scenetextitem.h"

#include "text/scenetextitem-log.h"

#include "shared/log.h"

#include "pestd/scope_guard.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>

#include <algorithm>

using scene::ParagraphStyle;

scene::CharacterStyle::Type toCharacterStyleType(int textStyle)
{
    switch (static_cast<crdt::TextStyle>(textStyle)) {
    case crdt::TextStyle::Bold:
        return scene::CharacterStyle::Bold;
    case crdt::TextStyle::Italic:
        return scene::CharacterStyle::Italic;
    case crdt::TextStyle::Link:
        return scene::CharacterStyle::Link;
    default:
        return scene::CharacterStyle::None;
    }
}

crdt::TextStyle toTextStyle(scene::CharacterStyle::Type style)
{
    switch (style) {
    case scene::CharacterStyle::Bold:
        return crdt::TextStyle::Bold;
    case scene::CharacterStyle::Italic:
        return crdt::TextStyle::Italic;
    case scene::CharacterStyle::Link:
        return crdt::TextStyle::Link;
    default:
        return crdt::TextStyle::None;
    }
}

void SceneTextItem::formatText(int start, int end, const crdt::FormatInfo &run)
{
    LOG_DEBUG(lcSceneTextItem, "format text [{},{}] style:{}", start, end, run.state);
    const QSizeF oldSize = m_document.size();
    QTextCursor cursor(&m_document);
    cursor.setPosition(start);
    const QTextBlock previousBlock = cursor.block().previous();
    const double imageWidth = m_document.textWidth();
    const bool isLink = run.state.link > 0;

    {
        cursor.beginEditBlock();
        const pestd::scope_guard endEditBlock([&cursor] { cursor.endEditBlock(); });
        for (int pieceStart = start; pieceStart < end;) {
            cursor.setPosition(pieceStart);
            const int blockEnd = cursor.block().position() + cursor.block().length() - 1;
            const int pieceEnd = std::min(end, blockEnd);

            std::vector<std::pair<QUuid, int>> images;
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
    const double top = previousBlock.isValid()
        ? m_document.documentLayout()->blockBoundingRect(previousBlock).center().y()
        : 0;
    markAreaDirty(QRectF(0, top, std::max(oldSize.width(), newSize.width()),
                         std::max(oldSize.height(), newSize.height()) - top));
    Q_EMIT heightChanged();
    Q_EMIT textFormatted(this, start, end - start);
}

void SceneTextItem::formatParagraph(int start, int end,
                                    const crdt::ParagraphFormatting::StyleObject &style,
                                    std::optional<ParagraphStyle> previousStyle)
{
    LOG_DEBUG(lcSceneTextItem, "- format paragraph [{},{}] style:{}", start, end,
              static_cast<int>(style.baseStyle));
    QTextCursor cursor(&m_document);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    const ParagraphStyle oldStyle
        = previousStyle ? *previousStyle : paragraphStyleOf(m_formats, cursor.block());
    const ParagraphStyle newStyle = ParagraphStyle::fromTextProperties(style);
    const QSizeF oldSize = m_document.size();

    // Re-inserted text takes the new block character format; the character formats of the
    // replicated text go back on top of it below.
    const QString text = cursor.selectedText();
    cursor.removeSelectedText();
    applyParagraphStyle(m_formats, cursor, newStyle);
    cursor.insertText(text);
    if (start < end)
        onRangeFormattingChanged({crdt::VisualRange {start, end}});
    if (oldStyle.isNumberedList() || newStyle.isNumberedList())
        updateListNumbers(start);

    const QSizeF newSize = m_document.size();
    const double grown
        = oldSize.height() + m_formats.lineHeight(newStyle) - m_formats.lineHeight(oldStyle);
    markAreaDirty(QRectF(0, 0, std::max(oldSize.width(), newSize.width()),
                         std::max({oldSize.height(), newSize.height(), grown})));
    Q_EMIT paragraphFormatted(this, start, newStyle);
    Q_EMIT heightChanged();
}

void SceneTextItem::updateListNumbers(int position)
{
    for (QTextBlock block = m_document.findBlock(position); block.isValid(); block = block.next()) {
        const ParagraphStyle style = paragraphStyleOfBlock(block);
        if (!style.isNumberedList()) {
            block.setUserState(-1);
            continue;
        }
        // The item before at the same level continues the count; deeper items in between
        // are skipped, anything else starts a new list.
        int previous = 0;
        for (QTextBlock before = block.previous(); before.isValid(); before = before.previous()) {
            const ParagraphStyle beforeStyle = paragraphStyleOfBlock(before);
            if (beforeStyle.isNumberedList() && beforeStyle.indentLevel() > style.indentLevel())
                continue;
            if (beforeStyle.isNumberedList() && beforeStyle.indentLevel() == style.indentLevel())
                previous = before.userState();
            break;
        }
        block.setUserState(previous + 1 >= 1000 ? 1 : previous + 1);
    }
}
