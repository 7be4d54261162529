// Justification by the spaces of a paragraph alone.

#include "epubfragmentdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QtGui/private/qtextengine_p.h>

#include <vector>

namespace {

// Qt's classes of the places where justification may add room, which its header keeps to
// itself: a blank inside Arabic text ranks below the room between two letters, a blank
// elsewhere above it. A line is justified at the highest class it holds.
constexpr uchar kJustifiedNever = 0;
constexpr uchar kJustifiedArabicSpace = 1;
constexpr uchar kJustifiedBetweenLetters = 2;
constexpr uchar kJustifiedSpace = 4;

// Scripts written without spaces between words, whose lines are justified between their
// letters.
bool writtenWithoutSpaces(int script)
{
    switch (script) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
    case QChar::Script_Yi:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
    case QChar::Script_Tibetan:
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<QTextBlock> keepShapesOfJustifiedBlocks(QTextDocument *document)
{
    std::vector<QTextBlock> blocks;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!(block.blockFormat().alignment() & Qt::AlignJustify))
            continue;
        block.layout()->setCacheEnabled(true);
        blocks.push_back(block);
    }
    return blocks;
}

void justifyBySpaces(QTextDocument *document)
{
    const std::vector<QTextBlock> blocks = keepShapesOfJustifiedBlocks(document);
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    // A paragraph laid out before its glyphs were kept is laid out again, all of them in one
    // pass: a change made paragraph by paragraph lays out again, each time, the paragraphs
    // that cross a page's end from there to the chapter's end, which made a long chapter's
    // time grow with the square of its length.
    int dirtyFrom = -1;
    int dirtyTo = -1;
    for (const QTextBlock &block : blocks) {
        layout->blockBoundingRect(block);
        if (block.layout()->engine()->layoutData)
            continue;
        if (dirtyFrom < 0)
            dirtyFrom = block.position();
        dirtyTo = block.position() + block.length();
    }
    if (dirtyFrom >= 0) {
        document->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
        (void)layout->documentSize();
    }
    for (const QTextBlock &block : blocks) {
        const bool rightToLeft = block.textDirection() == Qt::RightToLeft;
        QTextEngine *engine = block.layout()->engine();
        if (!engine->layoutData)
            continue;
        for (int i = 0; i < engine->layoutData->items.size(); ++i) {
            const QScriptItem &item = engine->layoutData->items.at(i);
            if (item.num_glyphs <= 0)
                continue;
            const bool betweenLetters = writtenWithoutSpaces(item.analysis.script);
            const QGlyphLayout glyphs = engine->shapedGlyphs(&item);
            for (int g = 0; g < item.num_glyphs; ++g) {
                QGlyphAttributes &attributes = glyphs.attributes[g];
                if (rightToLeft && attributes.justification == kJustifiedArabicSpace)
                    attributes.justification = kJustifiedSpace;
                else if (!rightToLeft && !betweenLetters
                         && attributes.justification == kJustifiedBetweenLetters)
                    attributes.justification = kJustifiedNever;
            }
        }
    }
}
