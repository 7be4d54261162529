/*
 * Derives fonts and weights from a paragraph style and translates between character formats and
 * the bold, italic and link styles. fontForStyle takes its weight from fontWeightForStyle, and
 * boldWeightFor gives the weight that bold text of the same style has. applyLinkFormat sets the
 * anchor and underline that characterStyleFromFormat looks for, but leaves the address alone when
 * it turns a link on.
 */
#include "scene/text/pagefonts.h"
#include "scene/text/textformats.h"

#include <QBrush>
#include <QColor>

using scene::ParagraphStyle;

QFont fontForStyle(const ParagraphStyle &style)
{
    QString family = kTextSansFamily;
    int pixelSize = 32;
    if (style == ParagraphStyle::title()) {
        family = kTextSerifFamily;
        pixelSize = 64;
    } else if (style == ParagraphStyle::subheading()) {
        family = kTextSerifFamily;
        pixelSize = 46;
    } else if (style == ParagraphStyle::subheading2()) {
        pixelSize = 36;
    }

    QFont font;
    // Page text is laid out in scene units and drawn at every zoom; hinting would make
    // glyph advances depend on the pixel size it was hinted for.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setFamilies({family});
    font.setPixelSize(pixelSize);
    font.setWeight(fontWeightForStyle(style));
    font.setStrikeOut(style.isCheckboxChecked());
    return font;
}

QFont::Weight fontWeightForStyle(const ParagraphStyle &style)
{
    if (style == ParagraphStyle::title())
        return QFont::Light;
    if (style == ParagraphStyle::subheading2())
        return QFont::Medium;
    return QFont::Normal;
}

QFont::Weight boldWeightFor(const ParagraphStyle &style)
{
    // Subheading2 is Medium (500) to begin with, so Bold (700) would add only 200 where Normal
    // (400) gains 300; ExtraBold (800) keeps the step at 300.
    return style == ParagraphStyle::subheading2() ? QFont::ExtraBold : QFont::Bold;
}

scene::CharacterStyle::Types characterStyleFromFormat(const QTextCharFormat &format, int boldWeight)
{
    using namespace scene::CharacterStyle;
    Types styles = None;
    // A format without a weight counts as Normal; intProperty alone would return 0 for it.
    const int weight = format.hasProperty(QTextFormat::FontWeight)
        ? format.intProperty(QTextFormat::FontWeight)
        : int(QFont::Normal);
    if (weight >= boldWeight)
        styles |= Bold;
    if (format.boolProperty(QTextFormat::FontItalic))
        styles |= Italic;
    // An underlined anchor without an address is no link, so a format from applyLinkFormat counts
    // as one only when it also has an address.
    if (format.boolProperty(QTextFormat::IsAnchor) && format.fontUnderline()
        && !format.anchorHref().isEmpty()) {
        styles |= Link;
    }
    return styles;
}

void applyLinkFormat(QTextCharFormat &format, bool isLink, const QTextCharFormat &baseFormat)
{
    if (isLink) {
        format.setProperty(QTextFormat::IsAnchor, true);
        format.setProperty(QTextFormat::TextUnderlineStyle, int(QTextCharFormat::SingleUnderline));
        format.setProperty(QTextFormat::ForegroundBrush, QBrush(QColor(0, 0, 255)));
        return;
    }
    format.setProperty(QTextFormat::IsAnchor, baseFormat.boolProperty(QTextFormat::IsAnchor));
    format.setProperty(QTextFormat::TextUnderlineStyle,
                       int(baseFormat.fontUnderline() ? QTextCharFormat::SingleUnderline
                                                      : QTextCharFormat::NoUnderline));
    format.setProperty(QTextFormat::ForegroundBrush, baseFormat.foreground());
    // Emptying the address ends the link even if the base format is itself an underlined anchor.
    format.setProperty(QTextFormat::AnchorHref, QString());
}
