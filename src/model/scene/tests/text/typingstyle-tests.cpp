#include "text/typingstyle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace CharacterStyle = scene::CharacterStyle;
using Types = TypingStyle::Types;

TEST(TypingStyle, AToggleFlipsOneStyleAndKeepsTheOthers)
{
    struct Row
    {
        const char *name;
        Types current;
        CharacterStyle::Type style;
        Types toggled;
    };
    const std::vector<Row> rows = {
        {"bold on", CharacterStyle::None, CharacterStyle::Bold, CharacterStyle::Bold},
        {"bold off", CharacterStyle::Bold, CharacterStyle::Bold, CharacterStyle::None},
        {"bold off, italic stays", CharacterStyle::Bold | CharacterStyle::Italic,
         CharacterStyle::Bold, CharacterStyle::Italic},
        {"italic beside bold", CharacterStyle::Bold, CharacterStyle::Italic,
         CharacterStyle::Bold | CharacterStyle::Italic},
        {"a link kept through bold", CharacterStyle::Link, CharacterStyle::Bold,
         CharacterStyle::Link | CharacterStyle::Bold},
        {"none keeps styles", CharacterStyle::Bold | CharacterStyle::Italic, CharacterStyle::None,
         CharacterStyle::Bold | CharacterStyle::Italic},
        {"none keeps none", CharacterStyle::None, CharacterStyle::None, CharacterStyle::None},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TypingStyle::toggled(row.current, row.style), row.toggled);
    }
}

// The styles set for typing hold at their position alone: a cursor moved elsewhere types in
// the text's own styles, and none is left over for the next position it is set at.
TEST(TypingStyle, HoldsOnlyWhereItWasSet)
{
    TypingStyle typing;
    EXPECT_FALSE(typing.at(0).has_value());
    EXPECT_FALSE(typing.at(3).has_value());

    typing.set(3, CharacterStyle::Bold | CharacterStyle::Italic);
    EXPECT_EQ(typing.at(3), Types(CharacterStyle::Bold | CharacterStyle::Italic));
    EXPECT_FALSE(typing.at(2).has_value());
    EXPECT_FALSE(typing.at(4).has_value());

    // Set again, only the newest place and styles count.
    typing.set(5, CharacterStyle::None);
    EXPECT_EQ(typing.at(5), Types(CharacterStyle::None));
    EXPECT_FALSE(typing.at(3).has_value());

    typing.clear();
    EXPECT_FALSE(typing.at(5).has_value());
    // Without a cursor nothing is set for typing.
    EXPECT_EQ(typing.at(-1), Types(CharacterStyle::None));
}

} // namespace
