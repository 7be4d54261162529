/*
 * Builds the table of text formats and picks the entry that belongs to a paragraph style. Text and
 * image paragraphs have entries of their own, while lists borrow the plain paragraph's block
 * format and line height and differ in their marker character format. defaultTextFormats fills the
 * paragraph entry first, because the heading margins and the image entry are derived from it.
 */
#include "scene/text/textformats.h"

#include <QFontMetricsF>

using scene::ParagraphStyle;

namespace {

using crdt::TextProperties::FontSize;

const TextFormats::Entry &textFormatsEntryFor(const TextFormats &formats,
                                              const ParagraphStyle &style)
{
    if (style.isText()) {
        switch (style.fontSize()) {
        case FontSize::Title:
            return formats.title;
        case FontSize::Subheading2:
            return formats.subheading2;
        case FontSize::Subheading:
            return formats.subheading;
        default:
            return formats.paragraph;
        }
    }
    if (style.isImageBlock())
        return formats.imageBlock;
    return formats.paragraph;
}

QTextCharFormat markerFormat(ParagraphStyle::Type type)
{
    QTextCharFormat format;
    format.setFont(fontForStyle(ParagraphStyle(type)));
    // The property carries the type's number, which markerMatches later compares with a style's
    // type to tell one list from another.
    format.setProperty(QTextFormat::UserProperty, static_cast<int>(type));
    return format;
}

TextFormats::Entry headingEntry(ParagraphStyle::Type type, int headingLevel, double topMargin)
{
    TextFormats::Entry entry;
    entry.charFormat.setFont(fontForStyle(ParagraphStyle(type)));
    entry.blockFormat.setTopMargin(topMargin);
    entry.blockFormat.setHeadingLevel(headingLevel);
    // Computed last because blockLineHeight reads the margin: a heading's line height includes its
    // top margin, while the paragraph's does not.
    entry.lineHeight = blockLineHeight(entry.charFormat.font(), entry.blockFormat);
    return entry;
}

} // namespace

QTextBlockFormat TextFormats::blockFormat(const ParagraphStyle &style) const
{
    return textFormatsEntryFor(*this, style).blockFormat;
}

QTextCharFormat TextFormats::charFormat(const ParagraphStyle &style) const
{
    if (style.isText() || style.isImageBlock())
        return textFormatsEntryFor(*this, style).charFormat;
    if (style.isCheckbox()) {
        // The condition spans both calls, since || binds tighter than ?:, so an implicitly checked
        // box gets the checked marker too.
        return style.isChecked() || style.isImplicitlyChecked() ? checkboxCheckedMarker
                                                                : checkboxUncheckedMarker;
    }
    if (style.isNumberedList())
        return numberedMarker;
    if (style.textProperties().base() == crdt::BaseStyle::List)
        return bulletMarker;
    return paragraph.charFormat;
}

double TextFormats::lineHeight(const ParagraphStyle &style) const
{
    return textFormatsEntryFor(*this, style).lineHeight;
}

ParagraphStyleUserData::~ParagraphStyleUserData() = default;

double blockLineHeight(const QFont &font, const QTextBlockFormat &blockFormat)
{
    // With LineDistanceHeight the distance is added to the font's height. For example, a font
    // height of 40, a distance of 20 and a top margin of 24 give 84. The bottom margin is not
    // counted.
    return blockFormat.lineHeight(QFontMetricsF(font).height(), 1.0) + blockFormat.topMargin();
}

TextFormats defaultTextFormats()
{
    using Type = ParagraphStyle::Type;
    TextFormats formats;

    // The paragraph's own line height is taken before its line distance is set: it is one
    // bare line of the font, and the distance and margins are derived from it.
    TextFormats::Entry &paragraph = formats.paragraph;
    paragraph.charFormat.setFont(fontForStyle(ParagraphStyle::paragraph()));
    paragraph.lineHeight = blockLineHeight(paragraph.charFormat.font(), paragraph.blockFormat);
    const double pixelSize = paragraph.charFormat.font().pixelSize();
    paragraph.blockFormat.setLineHeight(0.2 * paragraph.lineHeight,
                                        QTextBlockFormat::LineDistanceHeight);
    paragraph.blockFormat.setTopMargin(0.75 * pixelSize);

    // The margins scale with the paragraph's pixel size, not the heading's: at 32 they are 88, 56
    // and 40, against 24 for the paragraph itself.
    formats.title = headingEntry(Type::Title, 1, 2.75 * pixelSize);
    formats.subheading = headingEntry(Type::Subheading, 2, 1.75 * pixelSize);
    formats.subheading2 = headingEntry(Type::Subheading2, 3, 1.25 * pixelSize);

    TextFormats::Entry &image = formats.imageBlock;
    image.charFormat = paragraph.charFormat;
    image.blockFormat = paragraph.blockFormat;
    // Only the line distance changes, to a fixed 20; the copied top margin stays and counts in the
    // line height below.
    image.blockFormat.setLineHeight(20.0, QTextBlockFormat::LineDistanceHeight);
    image.lineHeight = blockLineHeight(paragraph.charFormat.font(), image.blockFormat);

    formats.bulletMarker = markerFormat(Type::Bulletpoint);
    formats.checkboxUncheckedMarker = markerFormat(Type::CheckboxUnchecked);
    formats.checkboxCheckedMarker = markerFormat(Type::CheckboxChecked);
    formats.numberedMarker = markerFormat(Type::NumberedList);
    return formats;
}
