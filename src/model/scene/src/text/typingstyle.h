#pragma once

// The character styles that typing at the cursor takes when they were set for it rather than
// read from the text before it, as a bold toggle on an empty cursor sets them. They hold for
// the one position they were set at, until the cursor moves.

#include "scene/text/textformats-characterstyle.h"

#include <optional>

class TypingStyle
{
public:
    using Types = scene::CharacterStyle::Types;

    // The styles set for typing at position; none where typing takes the text's own. After
    // clear, position -1 (no cursor) answers no style.
    std::optional<Types> at(int position) const;
    void set(int position, Types styles);
    void clear();
    // current with style dropped when it holds all of it, added otherwise; None toggled keeps
    // current.
    static Types toggled(Types current, scene::CharacterStyle::Type style);

private:
    int m_position = -1;
    Types m_styles;
};
