/*
 * Checks the text fmt gives for listed enums, Qt enums, durations, paths, Qt strings and lists.
 * Rows are formatted while each table is built, so the loops only compare finished strings. An
 * exception from a format call would therefore end the test before a single row is compared.
 */
#include "shared/enum-names.h"
#include "shared/formatters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace formattest {

// Green's explicit 5 makes Blue 6 and leaves 1 to 4 without names, so Colour {3} below is in range
// but nameless.
#define FORMATTEST_COLOUR_LIST(X) X(Red) X(Green, 5) X(Blue)
enum class Colour { FORMATTEST_COLOUR_LIST(QZ_ENUMERATOR) };
QZ_ENUM_NAMES(Colour, FORMATTEST_COLOUR_LIST)

struct Error
{
#define FORMATTEST_ERROR_TYPE_LIST(X) X(NotFound) X(NotAccessible) X(Generic)
    // An unsigned byte can hold 200, which lies past the upper bound of 127 and so reaches the
    // out-of-range text.
    enum class Type : std::uint8_t { FORMATTEST_ERROR_TYPE_LIST(QZ_ENUMERATOR) };
    QZ_ENUM_NAMES_IN_CLASS(Type, FORMATTEST_ERROR_TYPE_LIST)
};

} // namespace formattest

namespace {

using formattest::Colour;
using ErrorType = formattest::Error::Type;

// The type is given by its own name alone, without namespace or enclosing class: "Type", not
// "Error::Type".
std::string outOfRange(const std::string &value, const std::string &type)
{
    return value
        + " /* <-- The value must be in the interval [-128, 127]. Use "
          "magic_enum::customize::enum_range to set a different range for "
        + type + ". */";
}

TEST(EnumFormatter, PrintsQualifiedBareOrNumericForms)
{
    struct Row
    {
        const char *name;
        std::string text;
        std::string expected;
    };
    // The bounds belong to the range: -128 gives an empty name, -129 the long text. A nameless
    // value keeps its prefix in the qualified form and gives nothing in the bare one, hence
    // "Colour::|". The number form needs no name, so it prints 200 even out of range.
    const std::vector<Row> rows {
        {"listed, qualified", fmt::format("{}", ErrorType::NotAccessible), "Type::NotAccessible"},
        {"listed, number", fmt::format("{:n}", ErrorType::Generic), "2"},
        {"listed, bare", fmt::format("{:s}", ErrorType::NotFound), "NotFound"},
        {"listed, other letter", fmt::format("{:x}", ErrorType::NotFound), "NotFound"},
        {"listed, explicit value", fmt::format("{} {:n}", Colour::Blue, Colour::Blue),
         "Colour::Blue 6"},
        {"listed, no name", fmt::format("{}|{:s}", Colour {3}, Colour {3}), "Colour::|"},
        {"listed, below the range", fmt::format("{:s}", Colour {-129}),
         outOfRange("-129", "Colour")},
        {"listed, lowest of the range", fmt::format("{}", Colour {-128}), "Colour::"},
        {"listed, unsigned out of range", fmt::format("{}", ErrorType {200}),
         outOfRange("200", "Type")},
        {"listed, out of range, number", fmt::format("{:n}", ErrorType {200}), "200"},
        {"Qt, qualified", fmt::format("{}", Qt::PartiallyChecked), "CheckState::PartiallyChecked"},
        {"Qt, bare", fmt::format("{:s}", Qt::Checked), "Checked"},
        {"Qt, number", fmt::format("{:n}", Qt::Checked), "2"},
        {"Qt, no name", fmt::format("{}", Qt::CheckState(3)), "CheckState::"},
        {"Qt, above the range", fmt::format("{}", Qt::Key(300)), outOfRange("300", "Key")},
        {"Qt, key in range", fmt::format("{}", Qt::Key_Space), "Key::Key_Space"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.text, row.expected);
    }
}

TEST(EnumFormatter, RefusesLongerSpecifiers)
{
    // fmt::runtime leaves the check of the specifier to run time; a literal could be refused while
    // compiling, and there would be no exception to test.
    EXPECT_THROW((void)fmt::format(fmt::runtime("{:sn}"), Qt::Checked), fmt::format_error);
}

TEST(ValueFormatters, GivePlainText)
{
    using namespace std::chrono_literals;
    struct Row
    {
        const char *name;
        std::string text;
        std::string expected;
    };
    // Text stands bare on its own but quoted and escaped with "?" or inside a list. Width counts
    // characters, not bytes: "ä" takes two bytes in UTF-8 and still gets three blanks to fill
    // four.
    const std::vector<Row> rows {
        {"milliseconds", fmt::format("{}", 5000ms), "5000ms"},
        {"seconds", fmt::format("{}", 3s), "3s"},
        {"path", fmt::format("{}", std::filesystem::path("/tmp/ä b")), "/tmp/ä b"},
        {"quoted path", fmt::format("{:?}", std::filesystem::path("/a\"b")), "\"/a\\\"b\""},
        {"string list", fmt::format("{}", QStringList {"a", "b\"c", "ä"}),
         "[\"a\", \"b\\\"c\", \"ä\"]"},
        {"empty list", fmt::format("{}", QStringList {}), "[]"},
        {"standard list", fmt::format("{}", std::vector<std::string> {"x", "y\n"}),
         "[\"x\", \"y\\n\"]"},
        {"quoted text", fmt::format("{:?}", QStringLiteral("a\tb")), "\"a\\tb\""},
        {"padded text", fmt::format("{:>4}", QStringLiteral("ä")), "   ä"},
        {"bytes", fmt::format("{}", QByteArray("raw")), "raw"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.text, row.expected);
    }
}

} // namespace
