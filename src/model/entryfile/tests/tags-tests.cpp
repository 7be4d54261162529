/*
 * Checks single tags with their timestamps, tags bound to a page, and the list of tags that an
 * entry holds. Tags are read from JSON or built directly, ordered by time and then name, and kept
 * in the list newest first with one tag per name. The list tests share a fixture that counts
 * change notices, so they can tell a real change from a call that altered nothing. Where a call
 * refuses or skips a tag, the logged warnings are compared too.
 */
#include "entryfile/entrytags.h"
#include "entryfile/pagetag.h"
#include "entryfile/tagmoment.h"

#include "entryfile-test-support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// "a(5) b(7)": the list's tags as names with moments.
std::string text(const EntryTags &tags)
{
    std::string out;
    for (const TagMoment &tag : tags.tags())
        out += (out.empty() ? "" : " ") + tag.name().toStdString() + "("
            + std::to_string(tag.timestamp()) + ")";
    return out;
}

std::vector<TagMoment> moments(std::initializer_list<std::pair<const char *, std::uint64_t>> list)
{
    // The tags keep the order given and may repeat a name, which lets the tests hand replace()
    // unsorted and duplicate input. Names must not be empty, since the constructor aborts on them.
    std::vector<TagMoment> tags;
    for (const auto &[name, time] : list)
        tags.emplace_back(QString::fromLatin1(name), time);
    return tags;
}

TEST(TagMoment, ReadingTagObjects)
{
    // Only a bad name is an error; a timestamp that is missing, negative or not a number reads as
    // 0. The large value is 2^64 - 2048, the greatest double below 2^64, and would not survive a
    // conversion through a signed 64-bit integer.
    const struct
    {
        const char *name;
        const char *json;
        const char *error;
        std::uint64_t timestamp;
    } rows[] = {
        {"no timestamp", R"({"name": "a"})", nullptr, 0},
        {"timestamp as a string", R"({"name": "a", "timestamp": "7"})", nullptr, 0},
        {"fraction dropped", R"({"name": "a", "timestamp": 12.9})", nullptr, 12},
        {"above 2^63", R"({"name": "a", "timestamp": 1.8446744073709550e19})", nullptr,
         18446744073709549568u},
        {"negative", R"({"name": "a", "timestamp": -3})", nullptr, 0},
        {"name a number", R"({"name": 5, "timestamp": 1})", "tagname can't be empty", 0},
        {"empty name", R"({"name": "", "timestamp": 1})", "tagname can't be empty", 0},
    };
    for (const auto &row : rows) {
        const auto tag = TagMoment::fromJson(eftest::json(row.json));
        if (row.error) {
            ASSERT_TRUE(tag.has_error()) << row.name;
            EXPECT_EQ(tag.unwrap_error_as(), row.error) << row.name;
        } else {
            ASSERT_TRUE(tag.has_value()) << row.name;
            EXPECT_EQ(tag.unwrap_as().timestamp(), row.timestamp) << row.name;
        }
    }
}

TEST(TagMoment, PageTagObjects)
{
    // Both the name and the page id are unusable here, and the name's error is the one reported,
    // so the name is checked first.
    EXPECT_EQ(PageTag::fromJson(eftest::json(R"({"name": ""})")).unwrap_error_as(),
              "tagname can't be empty");
    // A page id of the wrong JSON type counts as missing.
    EXPECT_EQ(PageTag::fromJson(eftest::json(R"({"name": "a", "pageId": 3})")).unwrap_error_as(),
              "PageTag must have pageId");
    const PageTag tag(QStringLiteral("p"), QStringLiteral("work"), 5);
    EXPECT_EQ(PageTag::fromJson(tag.toJson()).unwrap_as(), tag);
    const TagMoment moment(QStringLiteral("work"), 5);
    EXPECT_EQ(TagMoment::fromJson(moment.toJson()).unwrap_as(), moment);
    EXPECT_EQ(fmt::format("{}", moment), "[\"work\":5]");
    EXPECT_EQ(fmt::format("{}", tag), "[\"work\":5, page: p]");
}

TEST(TagMoment, Order)
{
    // The timestamp decides first, then the name by character code, so "a" is greater than "B",
    // and for page tags the page id last.
    EXPECT_GT(TagMoment(QStringLiteral("b"), 1), TagMoment(QStringLiteral("a"), 1));
    EXPECT_GT(TagMoment(QStringLiteral("a"), 1), TagMoment(QStringLiteral("B"), 1));
    EXPECT_GT(TagMoment(QStringLiteral("a"), 2), TagMoment(QStringLiteral("b"), 1));
    EXPECT_GT(PageTag(QStringLiteral("q"), QStringLiteral("a"), 1),
              PageTag(QStringLiteral("p"), QStringLiteral("a"), 1));
    EXPECT_LT(tag::Name {QStringLiteral("B")}, tag::Name {QStringLiteral("a")});
}

TEST(TagMomentDeathTest, EmptyNamesAndPagesAreProgrammingErrors)
{
    // EXPECT_DEATH runs the statement in a child process and matches the text it prints on dying.
    // Constructing a tag with an empty name aborts, while fromJson() returns an error for the same
    // input, so outside data has to come in through fromJson().
    EXPECT_DEATH(TagMoment(QString(), 1), "Expected to be true");
    EXPECT_DEATH(PageTag(QString(), QStringLiteral("a"), 1), "Expected to be true");
    EXPECT_DEATH(PageTag(QStringLiteral("p"), QString(), 1), "Expected to be true");
}

class EntryTagsTest : public ::testing::Test
{
protected:
    EntryTagsTest()
    {
        // The callback captures the fixture, which owns the list and so is alive whenever a test
        // changes it.
        m_tags.setOnChanged([this] { ++m_changes; });
    }
    EntryTags m_tags;
    int m_changes = 0;
};

TEST_F(EntryTagsTest, AddAndRemove)
{
    EXPECT_TRUE(m_tags.add(QStringLiteral("a")));
    EXPECT_EQ(m_changes, 1);
    // The log has to exist before the calls whose warnings it collects. Both calls are refused,
    // and the count below stays at 1 because a refusal sends no notice.
    eftest::Log log("qz.entryfile.entrytags");
    EXPECT_FALSE(m_tags.add(QStringLiteral("a")));
    EXPECT_FALSE(m_tags.remove(QStringLiteral("x")));
    EXPECT_EQ(log.warnings(),
              (QStringList {"tag \"a\" already exists.", "cannot remove non-existent tag: x"}));
    EXPECT_EQ(m_changes, 1);
    // The newest tag comes first.
    m_tags.replace(moments({{"old", 5}}));
    // add() stamps the tag with the current time, far above 5, so it sorts ahead of "old".
    EXPECT_TRUE(m_tags.add(QStringLiteral("new")));
    EXPECT_EQ(m_tags.names(), (QStringList {"new", "old"}));
    EXPECT_TRUE(m_tags.remove(QStringLiteral("new")));
    EXPECT_EQ(m_tags.names(), QStringList {"old"});
}

TEST_F(EntryTagsTest, ReplaceKeepsTheNewestOfAName)
{
    eftest::Log log("qz.entryfile.entrytags");
    // The order of the input does not matter: of the two "a" tags the one at 9 stays, the one at 5
    // is logged, and the whole call sends a single notice.
    m_tags.replace(moments({{"a", 5}, {"b", 7}, {"a", 9}}));
    EXPECT_EQ(text(m_tags), "a(9) b(7)");
    EXPECT_EQ(log.warnings(), QStringList {"skip duplicate tag: [\"a\":5]"});
    EXPECT_EQ(m_changes, 1);
}

TEST_F(EntryTagsTest, ReplacingWithTheSameTagsIsNoChange)
{
    m_tags.replace(moments({{"a", 5}, {"b", 7}}));
    EXPECT_EQ(m_changes, 1);
    // The same tags in another order, or read back from the list's own JSON, are no change. A new
    // timestamp for a known name is one, as the last step shows.
    m_tags.replace(moments({{"b", 7}, {"a", 5}}));
    EXPECT_TRUE(m_tags.fromJson(m_tags.toJson()));
    EXPECT_EQ(m_changes, 1);
    m_tags.replace(moments({{"a", 6}, {"b", 7}}));
    EXPECT_EQ(m_changes, 2);
}

TEST_F(EntryTagsTest, ReadingKeepsTheFirstOfAName)
{
    eftest::Log log("qz.entryfile.entrytags");
    // Unlike replace(), reading keeps the first tag of a name even when a later one is newer, so
    // "a" stays at 5. The bare number 4 fails with the same message as an object without a name,
    // and unusable elements do not make the read fail.
    const QJsonArray array {eftest::json(R"({"name": "a", "timestamp": 5})"),
                            eftest::json(R"({"name": "a", "timestamp": 9})"),
                            eftest::json(R"({"timestamp": 3})"), QJsonValue(4)};
    EXPECT_TRUE(m_tags.fromJson(array));
    EXPECT_EQ(text(m_tags), "a(5)");
    EXPECT_EQ(
        log.warnings(),
        (QStringList {"Duplicate entry tag: a", "Entry tag failed to parse: tagname can't be empty",
                      "Entry tag failed to parse: tagname can't be empty"}));
    // An empty array clears the list and counts as the second change.
    EXPECT_TRUE(m_tags.fromJson(QJsonArray()));
    EXPECT_EQ(text(m_tags), "");
    EXPECT_EQ(m_changes, 2);
}

TEST_F(EntryTagsTest, SetTagsWithAKeepList)
{
    const std::uint64_t before = static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
    m_tags.replace(moments({{"z", 1}, {"y", 2}, {"w", 3}}));
    // The first list names the wanted tags, the second those to keep if present. "x" is new and
    // gets the current time, "y" keeps its 2, "z" survives through the keep list, "w" is in
    // neither and goes, and the empty name is dropped.
    m_tags.setTags({"x", "y", ""}, {"z"});
    EXPECT_EQ(m_tags.names(), (QStringList {"x", "y", "z"}));
    EXPECT_GE(m_tags.tags()[0].timestamp(), before);
    // The timestamp of "x" depends on the clock, so the text is compared only from "y" onwards.
    EXPECT_EQ(text(m_tags).substr(text(m_tags).find(" y")), " y(2) z(1)");

    m_tags.replace(moments({{"a", 1}}));
    m_tags.setTags({"a"}, {"a"});
    EXPECT_EQ(text(m_tags), "a(1)");
    // The keep list only spares tags already there: "b" was not in the list and is not added.
    m_tags.setTags({}, {"b"});
    EXPECT_EQ(text(m_tags), "");
}

TEST_F(EntryTagsTest, JsonRoundTrip)
{
    m_tags.replace(moments({{"a", 5}, {"b", 7}, {"c", 7}}));
    EntryTags read;
    read.fromJson(m_tags.toJson());
    EXPECT_EQ(read.tags(), m_tags.tags());
    // At equal timestamps the greater name comes first, so "c" stands before "b".
    EXPECT_EQ(text(read), "c(7) b(7) a(5)");
}

} // namespace
