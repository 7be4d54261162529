// The style codes of the replicated text as character style flags and back.

#include "scene/text/scenetextitem.h"

// Codes other than these three give None, so a caller can't tell an unmapped code from plain text.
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

// Expects a single flag: a joined value such as Bold with Italic matches no case and gives None.
// Its pairs must stay the reverse of toCharacterStyleType.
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
