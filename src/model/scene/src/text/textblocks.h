#pragma once

// Questions about a text's layout document by position and by paragraph: paragraph styles
// and starts, the text and links there, and the character styles that its formats give.
// The answers are read from the layout as it is; nothing here changes it.

#include "scene/text/paragraphstyle.h"
#include "scene/text/textformats-characterstyle.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QTextBlock;
class QTextDocument;
struct TextFormats;

class TextBlocks
{
public:
    using Styles = scene::CharacterStyle::Types;

    // The document and the formats must outlive the blocks.
    TextBlocks(QTextDocument &document, const TextFormats &formats);

    // A position or block outside the text has the plain paragraph's style.
    scene::ParagraphStyle paragraphStyleAt(int position) const;
    scene::ParagraphStyle paragraphStyleOfBlock(const QTextBlock &block) const;
    double blockMargins(int position) const;
    bool isBlockStart(int position) const;
    // A block of its separator alone starts at position.
    bool isEmptyBlock(int position) const;
    // First positions of the block holding position, of the one after it and the one
    // before it; none past the first or last block.
    std::optional<int> blockPosition(int position) const;
    std::optional<int> nextBlockPosition(int position) const;
    std::optional<int> previousBlockPosition(int position) const;
    // First positions of the blocks that [position, position + length] touches.
    std::vector<int> blockPositions(int position, int length) const;
    QString blockText(int position) const;
    int fontPixelSize(const scene::ParagraphStyle &style) const;
    // The room one line of a new paragraph of that style takes, margins included.
    double paragraphHeight(const scene::ParagraphStyle &style) const;
    QString linkAt(int position) const;
    // Paragraph breaks as line feeds.
    QString textAt(int position, int length) const;
    // The word that ends at position: from the space before it, within its block.
    QString wordBefore(int position) const;
    bool hasPreeditAt(int position) const;
    // Weights of the paragraph style of the block holding position.
    int boldWeightAt(int position) const;
    // The styles the layout's character format gives the character before position.
    Styles formatStylesAt(int position) const;
    // (held by every character, held by some character) of the range.
    std::pair<Styles, Styles> stylesInRange(int position, int length) const;

private:
    QTextDocument &m_document;
    const TextFormats &m_formats;
};
