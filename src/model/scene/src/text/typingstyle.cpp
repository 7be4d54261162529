/*
 * Ties one set of styles to one exact position. After clear, at(-1) returns an optional holding
 * None, not nullopt.
 */
#include "text/typingstyle.h"

namespace CharacterStyle = scene::CharacterStyle;

std::optional<TypingStyle::Types> TypingStyle::at(int position) const
{
    if (position != m_position)
        return std::nullopt;
    return m_styles;
}

void TypingStyle::set(int position, Types styles)
{
    m_position = position;
    m_styles = styles;
}

void TypingStyle::clear()
{
    set(-1, CharacterStyle::None);
}

TypingStyle::Types TypingStyle::toggled(Types current, CharacterStyle::Type style)
{
    const Types toggled(style);
    // With bits 01 held, toggling 11 first completes it to 11; toggling it again gives 00.
    if ((toggled != CharacterStyle::None && (current & toggled) == toggled)
        || (toggled == CharacterStyle::None && current == CharacterStyle::None)) {
        current &= ~toggled;
    } else {
        current |= toggled;
    }
    return current;
}
