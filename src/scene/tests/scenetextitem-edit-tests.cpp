/*
 * Checks the clean-up of text about to be inserted into a SceneTextItem and the mapping between
 * integer style codes, character styles and CRDT text styles. Both tests run through tables of
 * cases and trace the current row on failure.
 */
#include "scene/scenetextitem.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#ifndef QZ_TEST_QSTRING_PRINTTO
#define QZ_TEST_QSTRING_PRINTTO
// GoogleTest finds this by argument-dependent lookup, so it stays outside the anonymous namespace,
// beside QString.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
#endif

namespace {

TEST(SceneTextItemEditTest, InsertedTextKeepsOnlyLineFeeds)
{
    struct Row
    {
        const char *name;
        QString text;
        QString cleaned;
    };
    // CR LF becomes one line feed, not two; in "a\r\r\nb" the first CR stands alone, which makes
    // two in all.
    const std::vector<Row> rows = {
        {"every kind of line break", QString("a\r\nb\rc") + QChar::ParagraphSeparator + "d",
         "a\nb\nc\nd"},
        {"a lone CR before CR LF", "a\r\r\nb", "a\n\nb"},
        {"byte-order marks", QString("x") + QChar(0xFEFF) + "y" + QChar(0xFFFE) + "z", "xyz"},
        {"line feeds and tabs stay", "a\n\tb", "a\n\tb"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SceneTextItem::cleanedInsertText(row.text), row.cleaned);
    }
}

TEST(SceneTextItemEditTest, StyleCodes)
{
    namespace CharacterStyle = scene::CharacterStyle;
    const std::vector<std::pair<int, CharacterStyle::Type>> rows = {
        {0, CharacterStyle::None}, {1, CharacterStyle::Bold}, {2, CharacterStyle::Italic},
        {3, CharacterStyle::Link}, {4, CharacterStyle::None}, {-1, CharacterStyle::None},
    };
    for (const auto &[code, type] : rows) {
        SCOPED_TRACE(code);
        EXPECT_EQ(toCharacterStyleType(code), type);
        // None is left out of the round trip, since 0, 4 and -1 all lead to it.
        if (type != CharacterStyle::None)
            EXPECT_EQ(static_cast<int>(toTextStyle(type)), code);
    }
    EXPECT_EQ(toTextStyle(CharacterStyle::None), crdt::TextStyle::None);
}

} // namespace
