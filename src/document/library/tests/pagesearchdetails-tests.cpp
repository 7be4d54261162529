#include "library/pagesearchdetails.h"

#include "testsupport/qstring-print.h"

#include <QVariant>

#include <gtest/gtest.h>

namespace {

using namespace pefm::libs::library;
using pefm::libs::search::StrokeRun;
using pefm::libs::search::WordStrokes;

TEST(ContentSearchEncoding, WritesAndReadsBack)
{
    const ContentSearchResults example("term", 7, PageSearchDetails {{}, {{0, 4}, {10, 3}}, 3}, 2);
    EXPECT_EQ(example.toString(), "(2)7p3[][0,4|10,3|]term");

    const struct
    {
        const char *name;
        ContentSearchResults result;
        const char *text;
    } rows[] = {
        {"the example", example, "(2)7p3[][0,4|10,3|]term"},
        {"empty lists and text", ContentSearchResults("", 0, PageSearchDetails {{}, {}, 5}, -1),
         "(-1)0p5[][]"},
        {"words and a text with separators",
         ContentSearchResults("a/b(c]|d", 2,
                              PageSearchDetails {{WordStrokes({StrokeRun {"1:4", 2}}),
                                                  WordStrokes({StrokeRun {"2:9", 1}})},
                                                 {},
                                                 -3},
                              0),
         "(0)2p-3[1:4;2,|2:9;1,|][]a/b(c]|d"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(row.result.toString(), row.text) << row.name;
        const auto read = ContentSearchResults::fromString(row.text);
        ASSERT_TRUE(read.ok()) << row.name << ": " << read.result.unwrap_error_as();
        EXPECT_EQ(read.result.unwrap_as(), row.result) << row.name;
        EXPECT_TRUE(read.rest.empty()) << row.name;
    }
}

TEST(ContentSearchEncoding, ReadingOddTexts)
{
    const struct
    {
        const char *text;
        const char *error; // empty for success
        std::int32_t order;
        const char *searchText;
    } rows[] = {
        {"(12x)0p1[][]", "", 12, ""},
        {"(x)0p1[][]", "invalid number near \"x\"", 0, ""},
        {"(5", "invalid number near \"\"", 0, ""},
        {"(1)2q1[][]", "expected char p here \"q1[][]\"", 0, ""},
        {"(1)2p1[][0,4]tail", "", 1, "tail"},
        {"(1)2p1[][0,4|", "", 1, ""},
        {"(1)2p1[][2147483648,1|]", "invalid number near \"2147483648,1|]\"", 0, ""},
    };
    for (const auto &row : rows) {
        const auto read = ContentSearchResults::fromString(row.text);
        if (*row.error) {
            ASSERT_FALSE(read.ok()) << row.text;
            EXPECT_EQ(read.result.unwrap_error_as(), row.error) << row.text;
            continue;
        }
        ASSERT_TRUE(read.ok()) << row.text << ": " << read.result.unwrap_error_as();
        EXPECT_EQ(read.result.unwrap_as().order(), row.order) << row.text;
        EXPECT_EQ(read.result.unwrap_as().origSearchStr(), row.searchText) << row.text;
    }
}

TEST(SearchDetails, LogTextsAndCounts)
{
    PageSearchDetails details {{}, {{0, 2}, {5, 1}}, 1};
    EXPECT_EQ(fmt::format("{}", details),
              "PageSearchDetails(pageNumber=1 wordStrokes=, typedSpans=(0, 2), (5, 1))");
    EXPECT_EQ(PageSearchDetails().hitCount(), 0u);
    details.wordStrokes = {WordStrokes(), WordStrokes()};
    details.typedSpans.push_back({9, 9});
    EXPECT_EQ(details.hitCount(), 5u);

    DocumentSearchResults results;
    results.addTypedSpan(4, {1, 1});
    ASSERT_EQ(results.details().size(), 1u);
    EXPECT_EQ(results.details().at(4).pageNumber, -1);
    EXPECT_EQ(fmt::format("{}", results),
              "DocumentSearchResults{originalSearchString=\"\", details={4: "
              "PageSearchDetails(pageNumber=-1 wordStrokes=, typedSpans=(1, 1))}}");

    const ContentSearchResults content("q", 1, PageSearchDetails(), 3);
    EXPECT_EQ(DocumentSearchResults(content).details().count(-1), 1u);
    EXPECT_EQ(fmt::format("{}", content),
              "ContentSearchResults{order=3, origSearchStr=\"q\", docWordHits=1, "
              "details=PageSearchDetails(pageNumber=-1 wordStrokes=, typedSpans=)}");
}

TEST(SearchDetails, HighlightQuestionsPerPage)
{
    const WordStrokes word({StrokeRun {"1:1", 1}});
    DocumentSearchResults mixed("naïve", {});
    mixed.addTypedSpan(1, {0, 1});
    mixed.addWordStrokes(2, word);
    mixed.addWordStrokes(3, word);
    mixed.addWordStrokes(3, word);
    const PageSearchDetails typedOnSeven {{}, {{2, 1}}, 7};
    const struct
    {
        const char *name;
        HighlightDetails value;
        bool hasDetails;
        QString text;
        // Pages with handwriting hits and with typed hits among pages 0 to 8.
        std::vector<int> handwriting;
        std::vector<int> typed;
    } rows[] = {
        {"default", HighlightDetails(), false, {}, {}, {}},
        {"no content result",
         HighlightDetails(std::optional<ContentSearchResults>()),
         false,
         {},
         {},
         {}},
        {"no pages",
         HighlightDetails(DocumentSearchResults("term", {})),
         true,
         QStringLiteral("term"),
         {},
         {}},
        {"pages of both kinds and a text beyond ASCII",
         HighlightDetails(mixed),
         true,
         QStringLiteral("naïve"),
         {2, 3},
         {1}},
        {"one content result",
         HighlightDetails(ContentSearchResults("q", 9, typedOnSeven, 4)),
         true,
         QStringLiteral("q"),
         {},
         {7}},
    };
    for (const auto &row : rows) {
        // A copy answers as the value it was made from.
        const HighlightDetails copy = row.value;
        for (const HighlightDetails *value : {&row.value, &copy}) {
            EXPECT_EQ(value->hasDetails(), row.hasDetails) << row.name;
            EXPECT_EQ(value->currentSearchText(), row.text) << row.name;
            std::vector<int> handwriting;
            std::vector<int> typed;
            for (int page = 0; page <= 8; ++page) {
                if (value->hasHandwritingOnPage(page))
                    handwriting.push_back(page);
                if (value->hasDigitalOnPage(page))
                    typed.push_back(page);
            }
            EXPECT_EQ(handwriting, row.handwriting) << row.name;
            EXPECT_EQ(typed, row.typed) << row.name;
        }
    }
    // Only the search text and the page's hits travel.
    const auto details = HighlightDetails(ContentSearchResults("q", 9, typedOnSeven, 4)).details();
    ASSERT_TRUE(details);
    EXPECT_EQ(*details, DocumentSearchResults("q", {{7, typedOnSeven}}));
}

TEST(SearchDetails, HighlightDetailsTravelUnderTheirQmlName)
{
    HighlightDetails::registerMetaType();
    const QMetaType type = QMetaType::fromName("HighlightDetails");
    ASSERT_TRUE(type.isValid());
    EXPECT_EQ(type, QMetaType::fromType<HighlightDetails>());
    const QVariant value = QVariant::fromValue(HighlightDetails(DocumentSearchResults("x", {})));
    EXPECT_EQ(value.value<HighlightDetails>().currentSearchText(), QStringLiteral("x"));
}

TEST(SearchDetails, TokenSpansBecomeCharacterSpans)
{
    const QString text = QStringLiteral("  alpha beta  gamma");
    const struct
    {
        const char *name;
        QString text;
        std::vector<Span> tokens;
        std::vector<Span> words;
    } rows[] = {
        {"no spans", text, {}, {}},
        {"two tokens with the blanks between", text, {{1, 2}}, {{8, 11}}},
        {"first token", text, {{0, 1}}, {{2, 5}}},
        {"tokens between spans skipped", text, {{0, 1}, {2, 1}}, {{2, 5}, {14, 5}}},
        {"spans past the end dropped", text, {{0, 1}, {2, 2}, {5, 1}}, {{2, 5}}},
        {"line breaks and tabs separate", QStringLiteral("a\tb\nc"), {{1, 2}}, {{2, 3}}},
        {"characters beyond the basic plane count twice",
         QStringLiteral("x \U0001F600y z"),
         {{1, 1}},
         {{2, 3}}},
        {"a span ending before any start is skipped", text, {{1, 0}, {2, 1}}, {{14, 5}}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(tokenSpansToWordSpans(row.text, row.tokens), row.words) << row.name;
}

} // namespace
