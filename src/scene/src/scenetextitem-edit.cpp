// What edits of the page text share before they become text actions: the form inserted text
// is stored in, and the codes of the character styles.

#include "scene/scenetextitem.h"

#include <QRegularExpression>

#include <algorithm>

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

QString SceneTextItem::cleanedInsertText(const QString &text)
{
    const auto needsCleaning = [](QChar c) {
        return c == QChar::ParagraphSeparator || c == QChar(0xFEFF) || c == QChar(0xFFFE)
            || c == QLatin1Char('\r');
    };
    if (std::none_of(text.begin(), text.end(), needsCleaning))
        return text;
    // CR LF is tried before a lone CR, so that the pair becomes one line feed.
    static const QRegularExpression lineBreaks(QStringLiteral("(?:\u2029|\r\n|\r)"));
    QString cleaned = text;
    cleaned.replace(lineBreaks, QStringLiteral("\n"));
    cleaned.remove(QChar(0xFEFF));
    cleaned.remove(QChar(0xFFFE));
    return cleaned;
}
