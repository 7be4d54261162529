#pragma once

// How a paragraph of page text looks: the Qt block and character formats of each paragraph
// style, the fonts and weights of page text, and the two directions between a layout block
// and its style. The text layout only ever holds formats taken from one TextFormats table,
// which is what lets a block's style be read back from its formats when the block carries
// no ParagraphStyleUserData.

#include "scene/text/paragraphstyle.h"
#include "scene/text/textformats-characterstyle.h"

#include <QFont>
#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFormat>

struct TextFormats
{
    struct Entry
    {
        QTextBlockFormat blockFormat;
        QTextCharFormat charFormat;
        // The height of one line of such a paragraph, its top margin included.
        double lineHeight = 0;
    };

    Entry paragraph;
    Entry title;
    Entry subheading;
    Entry subheading2;
    Entry imageBlock;

    // Block character formats of list paragraphs. Their QTextFormat::UserProperty holds the
    // ParagraphStyle::Type number of the list kind, the only thing that tells list
    // paragraphs apart by their formats.
    QTextCharFormat bulletMarker;
    QTextCharFormat checkboxUncheckedMarker;
    QTextCharFormat checkboxCheckedMarker;
    QTextCharFormat numberedMarker;

    // List paragraphs use the Paragraph block format and line height.
    QTextBlockFormat blockFormat(const scene::ParagraphStyle &style) const;
    QTextCharFormat charFormat(const scene::ParagraphStyle &style) const;
    double lineHeight(const scene::ParagraphStyle &style) const;
};

// The block's record of the style that was applied to it; the layout owns it with the block.
class ParagraphStyleUserData : public QTextBlockUserData
{
public:
    explicit ParagraphStyleUserData(const scene::ParagraphStyle &style) : style(style) { }
    ~ParagraphStyleUserData() override;

    scene::ParagraphStyle style;
};

// Needs the page fonts in the font database for the intended metrics (loadTextFonts).
TextFormats defaultTextFormats();

QFont fontForStyle(const scene::ParagraphStyle &style);
// The weight of the style's font, from which a lighter or heavier run differs.
QFont::Weight fontWeightForStyle(const scene::ParagraphStyle &style);
// The weight from which text of a paragraph of this style counts as bold. Subheading2 is
// already set in a medium weight, so its bold starts one step heavier.
QFont::Weight boldWeightFor(const scene::ParagraphStyle &style);

// One line of the font under the block format, with the block's top margin.
double blockLineHeight(const QFont &font, const QTextBlockFormat &blockFormat);

// A weight that the format does not set counts as 400. A link needs the anchor flag, an
// underline and a target.
scene::CharacterStyle::Types characterStyleFromFormat(const QTextCharFormat &format,
                                                      int boldWeight);
// Gives the format the look of a link, or takes that look off again, falling back to the
// anchor, underline and colour of the base format.
void applyLinkFormat(QTextCharFormat &format, bool isLink, const QTextCharFormat &baseFormat);
bool markerMatches(const QTextCharFormat &charFormat, const scene::ParagraphStyle &style);

// The style a block's formats stand for. The indented list types never come back, and a
// block format with anything beyond its table entry (an indent, say) reads as Paragraph.
scene::ParagraphStyle styleFromFormats(const TextFormats &formats,
                                       const QTextBlockFormat &blockFormat,
                                       const QTextCharFormat &charFormat);
scene::ParagraphStyle paragraphStyleOf(const TextFormats &formats, const QTextBlock &block);
// Sets the formats on every block the cursor's selection touches; the style record goes
// to the block at the cursor's position only.
void applyParagraphStyle(const TextFormats &formats, QTextCursor &cursor,
                         const scene::ParagraphStyle &style);
