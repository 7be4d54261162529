/*
 * Checks that the text form of a library id and its parsed members convert into each other. A
 * table of rows drives one parameterised test, which parses each text and then either compares the
 * error or compares the members and writes the id back to text. Separate tests cover what the
 * table cannot reach: ids built in code rather than parsed, and the log format.
 */
#include "library/libraryid.h"

#include "testsupport/qstring-print.h"

#include <gtest/gtest.h>

#include <ostream>

#include <optional>

using pefm::libs::library::LibraryId;

namespace {

struct EntityTextCase
{
    // Becomes the last part of the test's name, so GoogleTest needs it unique among the rows and
    // free of spaces and punctuation.
    const char *name;
    const char *text;
    // Expected members, or the error text.
    const char *entryId;
    // Empty optional means the text names no page, which differs from a page with an empty id.
    std::optional<QString> pageId;
    std::optional<QString> content;
    const char *error;
    // The text written back, when it differs from the one read.
    const char *written;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type.
void PrintTo(const EntityTextCase &row, std::ostream *out)
{
    *out << row.name << " (\"" << row.text << "\")";
}

class EntityTextTest : public ::testing::TestWithParam<EntityTextCase>
{ };

TEST_P(EntityTextTest, ReadsAndWritesBack)
{
    const EntityTextCase &row = GetParam();
    SCOPED_TRACE(row.text);
    const auto read = LibraryId::fromEntityId(pefm::libs::navigation::EntityId(row.text));
    // A null error marks a row that must parse; in error rows the expected members are not
    // compared.
    if (row.error) {
        ASSERT_FALSE(read);
        EXPECT_EQ(read.unwrap_error_as(), row.error);
        return;
    }
    ASSERT_TRUE(read) << read.unwrap_error_as();
    const LibraryId &id = read.unwrap_as();
    EXPECT_EQ(id.entryId, entry::Id(row.entryId));
    EXPECT_EQ(id.pageId, row.pageId);
    EXPECT_EQ(id.content, row.content);
    // Only the empty text needs its own written form: it reads as the root and comes back as
    // "root".
    EXPECT_EQ(id.toEntityId().toString(), QString::fromUtf8(row.written ? row.written : row.text));
}

// Its own slashes must survive: in "a1/p9/(0)hits/with/slashes" only the first two separate parts.
const QString kContent = QStringLiteral("(0)hits/with/slashes");

INSTANTIATE_TEST_SUITE_P(
    LibraryIds, EntityTextTest,
    ::testing::Values(
        EntityTextCase {"root", "root", "", {}, {}, nullptr, nullptr},
        EntityTextCase {"emptyTextIsRoot", "", "", {}, {}, nullptr, "root"},
        EntityTextCase {"entry", "a1", "a1", {}, {}, nullptr, nullptr},
        EntityTextCase {"page", "a1/p9", "a1", QStringLiteral("p9"), {}, nullptr, nullptr},
        EntityTextCase {"pageWithoutId",
                        "a1/",
                        "",
                        {},
                        {},
                        "LibraryId referring to a page cannot have an empty pageId",
                        nullptr},
        EntityTextCase {
            "contentWithoutPage", "a1//(0)hits/with/slashes", "a1", {}, kContent, nullptr, nullptr},
        EntityTextCase {"contentOnPage", "a1/p9/(0)hits/with/slashes", "a1", QStringLiteral("p9"),
                        kContent, nullptr, nullptr},
        EntityTextCase {"contentNotASearchResult",
                        "a1/p9/hits",
                        "",
                        {},
                        {},
                        "LibraryId content must begin with '(': hits",
                        nullptr}),
    [](const ::testing::TestParamInfo<EntityTextCase> &info) { return info.param.name; });

// The entry id stays empty here, and that alone makes the id the root.
TEST(LibraryIdTest, RootIgnoresPageAndContent)
{
    LibraryId id;
    id.pageId = QStringLiteral("p9");
    id.content = QStringLiteral("(1)x");
    EXPECT_EQ(id.toEntityId().toString(), QStringLiteral("root"));
}

TEST(LibraryIdTest, ForPageRefusesAnEmptyPage)
{
    const auto page = LibraryId::forPage(entry::Id("a1"), QString());
    ASSERT_FALSE(page);
    EXPECT_EQ(page.unwrap_error_as(), "LibraryId referring to a page cannot have an empty pageId");
}

// The expected texts end with a space after the brace.
TEST(LibraryIdTest, FormatsForLogs)
{
    LibraryId id(entry::Id("a1"));
    EXPECT_EQ(fmt::format("{}", id), "LibraryId{entryId=a1, pageId=none, content=none} ");
    id.pageId = QStringLiteral("p9");
    EXPECT_EQ(fmt::format("{}", id), "LibraryId{entryId=a1, pageId=optional(p9), content=none} ");
}

} // namespace
