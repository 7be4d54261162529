/*
 * Runs one table of typographic cases through TextRules::apply and compares whole strings. The
 * rules keep hyphenated words together, prevent a break after a slash and tie the last word to the
 * one before it. Each row is printed by name when it fails.
 */
#include "ark/controls/textrules.h"

#include "testsupport/qstring-print.h"

#include <gtest/gtest.h>

namespace {

using ark::controls::TextRules;

// In flags a set bit switches a rule off, so 0 applies all three and 7 none. The value 3 leaves
// only the last-word rule, and 4 switches off only that one.
struct TextRulesRow
{
    const char *name;
    QString source;
    TextRules::TextFormat format;
    int flags;
    QString expected;
};

// These characters are invisible or look like ordinary ones, so the expected strings are built
// from named constants.
const QString nbHyphen(QChar(0x2011));
const QString joiner(QChar(0x2060));
const QString nbSpace(QChar(0x00a0));

// GoogleTest finds this overload through the row's namespace and uses it instead of dumping the
// bytes of the struct.
void PrintTo(const TextRulesRow &row, std::ostream *out)
{
    *out << row.name << " (" << row.source.toStdString() << ", format " << row.format << ", flags "
         << row.flags << ")";
}

class TextRulesTest : public testing::TestWithParam<TextRulesRow>
{ };

TEST_P(TextRulesTest, Applies)
{
    const TextRulesRow &row = GetParam();
    EXPECT_EQ(TextRules::apply(row.source, row.format, row.flags), row.expected)
        << row.name << ": " << row.source.toStdString() << " flags " << row.flags;
}

// Rich text gets entities instead of raw characters (8209 is 0x2011), and text inside tags is
// untouched, even past a quoted ">". AutoText picks either form by whether the source has markup.
// Row names become test names, so they must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Rules, TextRulesTest,
    testing::Values(
        TextRulesRow {"hyphen_one_word", "e-mail", TextRules::PlainText, 0,
                      "e" + nbHyphen + "mail"},
        TextRulesRow {"slash_and_last_word", "see a/b now", TextRules::PlainText, 0,
                      "see a/" + joiner + "b" + nbSpace + "now"},
        TextRulesRow {"rich_text_tags_kept", "<a href='x/y-z'>go-to</a> now", TextRules::RichText,
                      0, "<a href='x/y-z'>go&#8209;to</a>&nbsp;now"},
        TextRulesRow {"all_rules_off", "see a/b-c now", TextRules::PlainText, 7, "see a/b-c now"},
        TextRulesRow {"only_last_word", "see a/b-c now", TextRules::PlainText, 3,
                      "see a/b-c" + nbSpace + "now"},
        TextRulesRow {"last_word_with_mark", "go home! ", TextRules::PlainText, 0,
                      "go" + nbSpace + "home! "},
        TextRulesRow {"long_last_word_alone", "see internationalization", TextRules::PlainText, 0,
                      "see internationalization"},
        TextRulesRow {"auto_plain", "Hello - world", TextRules::AutoText, 4,
                      "Hello " + nbHyphen + " world"},
        TextRulesRow {"auto_markup", "<b>Hello</b> - world", TextRules::AutoText, 4,
                      "<b>Hello</b> &#8209; world"},
        TextRulesRow {"quoted_gt_in_tag", "<a title=\"a>b-c\">x-y</a>", TextRules::RichText, 4,
                      "<a title=\"a>b-c\">x&#8209;y</a>"},
        TextRulesRow {"markdown_is_plain", "a/b", TextRules::MarkdownText, 4, "a/" + joiner + "b"}),
    [](const testing::TestParamInfo<TextRulesRow> &info) { return info.param.name; });

} // namespace
