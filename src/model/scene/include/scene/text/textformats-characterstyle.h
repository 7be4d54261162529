#pragma once

// The character styles of page text as flags. The CRDT text knows the same styles by a
// compact code (crdt::TextStyle: bold 1, italic 2, link 3); these are bit values so that
// a run can hold several at once. The meta-object gives debug records their names.

#include <QObject>

namespace scene::CharacterStyle {
Q_NAMESPACE

enum Type { None = 0, Bold = 1, Italic = 2, Link = 4 };
Q_DECLARE_FLAGS(Types, Type)
Q_FLAG_NS(Types)

} // namespace scene::CharacterStyle

Q_DECLARE_OPERATORS_FOR_FLAGS(scene::CharacterStyle::Types)
