// Questions about the text by position and by block: those of the layout go to its blocks,
// those of character formats to the replicated text, whose style codes map to character
// style flags and back.

#include "scene/text/scenetextitem.h"
#include "text/scenetextitem-parts.h"

#include <QTextBlock>

using scene::ParagraphStyle;

ParagraphStyle SceneTextItem::paragraphStyleAt(int position) const
{
    return m_parts->blocks.paragraphStyleAt(position);
}

// The cursor part depends on this too: the callback it is given in Parts asks here whether a block
// is an image block.
ParagraphStyle SceneTextItem::paragraphStyleOfBlock(const QTextBlock &block) const
{
    return m_parts->blocks.paragraphStyleOfBlock(block);
}

double SceneTextItem::blockMargins(int position) const
{
    return m_parts->blocks.blockMargins(position);
}

bool SceneTextItem::isBlockStart(int position) const
{
    return m_parts->blocks.isBlockStart(position);
}

bool SceneTextItem::isEmptyBlock(int position) const
{
    return m_parts->blocks.isEmptyBlock(position);
}

// The result may hold no value, as with the next and previous lookups below. Test for a value
// rather than for zero, since the first block starts at position 0.
std::optional<int> SceneTextItem::blockPosition(int position) const
{
    return m_parts->blocks.blockPosition(position);
}

std::optional<int> SceneTextItem::nextBlockPosition(int position) const
{
    return m_parts->blocks.nextBlockPosition(position);
}

std::optional<int> SceneTextItem::previousBlockPosition(int position) const
{
    return m_parts->blocks.previousBlockPosition(position);
}

std::vector<int> SceneTextItem::blockPositions(int position, int length) const
{
    return m_parts->blocks.blockPositions(position, length);
}

QString SceneTextItem::blockText(int position) const
{
    return m_parts->blocks.blockText(position);
}

int SceneTextItem::fontPixelSize(const ParagraphStyle &style) const
{
    return m_parts->blocks.fontPixelSize(style);
}

double SceneTextItem::paragraphHeight(const ParagraphStyle &style) const
{
    return m_parts->blocks.paragraphHeight(style);
}

QString SceneTextItem::linkAt(int position) const
{
    return m_parts->blocks.linkAt(position);
}

QString SceneTextItem::textAt(int position, int length) const
{
    return m_parts->blocks.textAt(position, length);
}

QString SceneTextItem::wordBefore(int position) const
{
    return m_parts->blocks.wordBefore(position);
}

bool SceneTextItem::hasPreeditAt(int position) const
{
    return m_parts->blocks.hasPreeditAt(position);
}

std::pair<scene::CharacterStyle::Types, scene::CharacterStyle::Types>
SceneTextItem::stylesInRange(int position, int length) const
{
    return m_parts->blocks.stylesInRange(position, length);
}

// Reads the replicated text's format state at the position, not the layout's formats. It also
// ignores the typing style, which characterStyleAt puts first.
scene::CharacterStyle::Types SceneTextItem::stylesAt(int position) const
{
    using namespace scene::CharacterStyle;
    const crdt::FormatState state = m_text.formatInfo(position).state;
    // Starts from no flags and adds one for each state above zero, so bold 1, italic 0 and link 1
    // give Bold and Link together. A state of zero or less adds nothing.
    Types styles = None;
    if (state.bold > 0)
        styles |= Bold;
    if (state.italic > 0)
        styles |= Italic;
    if (state.link > 0)
        styles |= Link;
    return styles;
}

// Builds a wanted state from the flags and leaves the comparison to the replicated text.
bool SceneTextItem::hasFormatAt(int position, int flags) const
{
    // Only bold and italic are taken from the flags; the other fields of the state keep their
    // defaults. Bold with Link therefore asks for the same state as Bold alone: bold 1, italic 0.
    crdt::FormatState wanted;
    wanted.bold = (flags & scene::CharacterStyle::Bold) ? 1 : 0;
    wanted.italic = (flags & scene::CharacterStyle::Italic) ? 1 : 0;
    return m_text.containsStyleState(position, wanted);
}

// Takes the code as a plain integer and casts it to the enum before matching. Anything but bold,
// italic and link falls to the default and yields None, so such a code has no flag to travel back
// through toTextStyle.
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

// The switch compares whole values rather than testing bits, so pass one flag at a time; a set has
// to be split by the caller. A style added here needs its counterpart in toCharacterStyleType to
// survive a round trip.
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
