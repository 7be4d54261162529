/*
 * Stores a paragraph style on a text block and reads it back. applyParagraphStyle gives the
 * cursor's block a block format, a block character format and a ParagraphStyleUserData record.
 * paragraphStyleOf trusts the record when there is one; otherwise styleFromFormats infers the
 * style by comparing both formats with those TextFormats holds for each candidate.
 */
#include "scene/text/textformats.h"

#include <array>

using scene::ParagraphStyle;

bool markerMatches(const QTextCharFormat &charFormat, const ParagraphStyle &style)
{
    return charFormat.intProperty(QTextFormat::UserProperty) == static_cast<int>(style.type());
}

ParagraphStyle styleFromFormats(const TextFormats &formats, const QTextBlockFormat &blockFormat,
                                const QTextCharFormat &charFormat)
{
    // Every list shares the Paragraph block format, so only the marker of the block's
    // character format tells them apart; the first match wins.
    const std::array lists = {ParagraphStyle::bulletpoint(), ParagraphStyle::checkboxUnchecked(),
                              ParagraphStyle::checkboxChecked(), ParagraphStyle::numberedList()};
    for (const ParagraphStyle &style : lists) {
        // The comparison covers the whole format, so a block that carries an extra indent matches
        // no entry and ends as a plain paragraph unless its record is there.
        if (blockFormat == formats.blockFormat(style) && markerMatches(charFormat, style))
            return style;
    }
    const std::array texts
        = {ParagraphStyle::paragraph(), ParagraphStyle::title(), ParagraphStyle::subheading(),
           ParagraphStyle::subheading2(), ParagraphStyle::imageBlock()};
    for (const ParagraphStyle &style : texts) {
        if (blockFormat == formats.blockFormat(style))
            return style;
    }
    return ParagraphStyle::paragraph();
}

ParagraphStyle paragraphStyleOf(const TextFormats &formats, const QTextBlock &block)
{
    if (const auto *data = dynamic_cast<const ParagraphStyleUserData *>(block.userData()))
        return data->style;
    return styleFromFormats(formats, block.blockFormat(), block.charFormat());
}

void applyParagraphStyle(const TextFormats &formats, QTextCursor &cursor,
                         const ParagraphStyle &style)
{
    QTextBlockFormat blockFormat = formats.blockFormat(style);
    if (style.isVisuallyIndented())
        blockFormat.setIndent(style.visualIndentLevel());
    // This replaces the block's whole format, so an indent left by the former style goes away with
    // it.
    cursor.setBlockFormat(blockFormat);
    cursor.setBlockCharFormat(formats.charFormat(style));
    // setUserData deletes the block's previous record.
    cursor.block().setUserData(new ParagraphStyleUserData(style));
}
