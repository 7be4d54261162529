/*
 * Checks text search and glyph extraction on two levels. findMatches() is run on bare characters
 * without positions, which pins the matching rules as start and count pairs. The PdfText tests
 * then run search() and extractTextGlyphs() on the pages of one generated document, collect what
 * the callbacks report and compare rectangles, baselines and order. Expected positions are
 * computed from the pdftest constants that describe where the lines stand, so those constants and
 * searchDocument() have to change together.
 */
#include "pdf-test-support.h"

#include "mupdf/pdfinternal-search.h"
#include "mupdf/pdfinternal.h"

#include <gtest/gtest.h>

using namespace PdfInternal;

namespace {

// One call of the search callback. A match that runs over several lines yields several of these,
// and only the first has startsMatch set, so matches are counted by that flag and not by
// rectangles.
struct Hit
{
    QRectF rect;
    double baseline;
    bool startsMatch;
};

std::string describe(const std::vector<Hit> &hits)
{
    std::string text;
    for (const Hit &hit : hits)
        text += "[" + std::to_string(hit.rect.x()) + "," + std::to_string(hit.rect.y()) + " "
            + std::to_string(hit.rect.width()) + "x" + std::to_string(hit.rect.height())
            + " baseline " + std::to_string(hit.baseline) + (hit.startsMatch ? " start" : "")
            + "] ";
    return text;
}

// Makes one entry for each code point, with empty positions because the matching is judged by the
// characters alone. The start and count expected below are indices into this vector.
std::vector<TextChar> charsOf(const QString &text)
{
    std::vector<TextChar> chars;
    for (const char32_t code : text.toUcs4())
        chars.push_back({QPointF(), QRectF(), code});
    return chars;
}

} // namespace

TEST(PdfTextMatches, IgnoreCaseFindInsideWordsAndSpanBlanks)
{
    struct Row
    {
        const char *name;
        QString page;
        QString needle;
        std::vector<std::pair<std::size_t, std::size_t>> expected;
    };
    // The count covers characters of the page, not of the needle: the seven characters of "cat
    // sat" cover ten in "cat  \n sat", with the two blanks, the line feed and the last blank taken
    // as one. In the same way "Parameters" covers twelve when a hyphen and a line feed split it.
    // Marks that follow a matched letter are included, so three Arabic letters with a vowel mark
    // each give 6, but a mark or hyphen in front of the first matched letter is left out.
    const std::vector<Row> rows = {
        {"every case", "The THE the", "the", {{0, 3}, {4, 3}, {8, 3}}},
        {"inside a word", "another", "the", {{3, 3}}},
        {"needle case ignored", "other", "THE", {{1, 3}}},
        {"no overlap", "aaaa", "aa", {{0, 2}, {2, 2}}},
        {"blank matches a line feed", "cat\nsat", "cat sat", {{0, 7}}},
        {"a run of blanks matches one", "cat  \n sat", "cat sat", {{0, 10}}},
        {"blanks at the needle's ends are dropped", "a cat", " cat ", {{2, 3}}},
        {"blank needed between words", "catsat", "cat sat", {}},
        {"empty needle", "anything", "  ", {}},
        {"not there", "dog", "cat", {}},
        {"a word broken at a line end", "Parame-\nters", "Parameters", {{0, 12}}},
        {"blanks around the broken line end", "Parame- \n ters", "parameters", {{0, 14}}},
        {"soft hyphen at a line end",
         QStringLiteral("Parame\u00ad\nters"),
         "parameters",
         {{0, 12}}},
        {"a hyphen inside a line stays", "Parame-ters", "Parameters", {}},
        {"a hyphen the needle holds, at a line end", "well-\nknown", "well-known", {{0, 11}}},
        {"a hyphen the needle holds, in the line", "well-known", "well-known", {{0, 10}}},
        {"no hit starts on the hyphen", "a-\nters", "ters", {{3, 4}}},
        {"the page's vowel marks passed over",
         QStringLiteral("\u0643\u064e\u062a\u064e\u0628\u064e \u0627"),
         QStringLiteral("\u0643\u062a\u0628"),
         {{0, 6}}},
        {"the text's vowel marks passed over",
         QStringLiteral("\u0643\u062a\u0628 \u0627"),
         QStringLiteral("\u0643\u064e\u062a\u064e\u0628\u064e"),
         {{0, 3}}},
        {"marks on both",
         QStringLiteral("\u0627 \u0643\u064e\u062a\u064e\u0628\u064e"),
         QStringLiteral("\u0643\u064e\u062a\u064e\u0628\u064e"),
         {{2, 6}}},
        {"an accent written apart", QStringLiteral("cafe\u0301s"), "cafes", {{0, 6}}},
        {"no hit starts on a mark",
         QStringLiteral("\u064e\u0628"),
         QStringLiteral("\u0628"),
         {{1, 1}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::pair<std::size_t, std::size_t>> found;
        // An empty needle, or one of blanks only, must give no match at all; otherwise it would
        // match at each position.
        for (const TextMatch &match : findMatches(charsOf(row.page), row.needle))
            found.emplace_back(match.start, match.count);
        EXPECT_EQ(found, row.expected);
    }
}

class PdfText : public PdfFileTest
{
protected:
    void SetUp() override
    {
        // Overriding SetUp() replaces the one of the base class, which GoogleTest then does not
        // call by itself.
        PdfFileTest::SetUp();
        m_path = write("search.pdf", pdftest::searchDocument());
    }

    // Pages are counted from 0. The tests rely on this layout: 0 has two plain lines, 1 a phrase
    // split over two lines, 2 a line above the page, 3 only text outside it, 4 the text of page 0
    // on a turned page, and 5 no text.
    std::vector<Hit> find(int page, const QString &text)
    {
        std::vector<Hit> hits;
        onPage(m_path, page, [&](DocumentHandle d, PdfInternal::PageHandle p) {
            search(d, p, text, [&](QRectF rect, double baseline, bool startsMatch) {
                hits.push_back({rect, baseline, startsMatch});
            });
        });
        return hits;
    }

    struct Glyphs
    {
        // Holds the argument of each reserve call, so a test can tell one call from several or
        // from none.
        std::vector<int> reserved;
        QString text;
        // origins and boxes run parallel to text: the same index gives the position and the box of
        // a character, line feeds included.
        std::vector<QPointF> origins;
        std::vector<QRectF> boxes;
    };

    Glyphs glyphs(int page)
    {
        Glyphs found;
        onPage(m_path, page, [&](DocumentHandle d, PdfInternal::PageHandle p) {
            extractTextGlyphs(
                d, p, [&](int count) { found.reserved.push_back(count); },
                [&](QPointF origin, QRectF box, QChar character) {
                    found.text.append(character);
                    found.origins.push_back(origin);
                    found.boxes.push_back(box);
                });
        });
        return found;
    }

    QString m_path;
};

TEST_F(PdfText, GlyphsComeInTextOrderWithALineFeedBetweenLines)
{
    const Glyphs found = glyphs(0);
    EXPECT_EQ(found.text, "The cat and THE dog\nanother cat");
    // The count is announced in a single call and includes the line feed: 19 + 1 + 11 = 31.
    ASSERT_EQ(found.reserved, std::vector<int> {static_cast<int>(found.text.size())});
    // The first character stands on the first baseline at the left margin.
    EXPECT_NEAR(found.origins[0].x(), pdftest::SearchLeft * pdftest::K, 0.01);
    // PDF heights run upwards from the bottom edge while the reported y runs downwards, hence the
    // subtraction from A4Height.
    EXPECT_NEAR(found.origins[0].y(),
                (pdftest::A4Height - pdftest::SearchFirstBaseline) * pdftest::K, 0.01);
    EXPECT_GT(found.boxes[0].width(), 0);
    EXPECT_GT(found.boxes[0].height(), 0);
    EXPECT_LT(found.boxes[0].top(), found.origins[0].y());
    // The line feed is empty and stands at the end of its line.
    const qsizetype feed = found.text.indexOf('\n');
    // isNull() asks only for zero width and height; the line feed still has an origin, checked
    // below.
    EXPECT_TRUE(found.boxes[feed].isNull());
    EXPECT_NEAR(found.origins[feed].x(), found.boxes[feed - 1].right(), 0.01);
    EXPECT_NEAR(found.origins[feed].y(), found.origins[feed - 1].y(), 0.01);
}

TEST_F(PdfText, APageWithoutTextReservesNothing)
{
    const Glyphs found = glyphs(5);
    // The reserve callback is still called once, with 0, when the page loads but holds no text.
    EXPECT_EQ(found.reserved, std::vector<int> {0});
    EXPECT_TRUE(found.text.isEmpty());
    EXPECT_TRUE(find(5, "the").empty());
}

TEST_F(PdfText, TheIsFoundInTheTHEAndOtherWithOneRectangleEach)
{
    const std::vector<Hit> hits = find(0, "the");
    ASSERT_EQ(hits.size(), 3u) << describe(hits);
    const double first = (pdftest::A4Height - pdftest::SearchFirstBaseline) * pdftest::K;
    const double second = (pdftest::A4Height - pdftest::SearchSecondBaseline) * pdftest::K;
    for (const Hit &hit : hits)
        EXPECT_TRUE(hit.startsMatch) << describe(hits);
    EXPECT_NEAR(hits[0].baseline, first, 0.01);
    EXPECT_NEAR(hits[1].baseline, first, 0.01);
    EXPECT_NEAR(hits[2].baseline, second, 0.01);
    // "The" at the margin, "THE" further along the same line, "the" inside "another".
    EXPECT_NEAR(hits[0].rect.left(), pdftest::SearchLeft * pdftest::K, 0.5);
    EXPECT_GT(hits[1].rect.left(), hits[0].rect.right());
    // "another" begins at the margin, so a rectangle for its inner "the" must lie clearly to the
    // right of it and not cover the whole word.
    EXPECT_GT(hits[2].rect.left(), pdftest::SearchLeft * pdftest::K + 5);
    for (const Hit &hit : hits) {
        EXPECT_LT(hit.rect.top(), hit.baseline);
        EXPECT_GE(hit.rect.bottom(), hit.baseline);
    }
}

TEST_F(PdfText, AMatchOverTwoLinesGivesARectangleForEach)
{
    const std::vector<Hit> hits = find(1, "cat sat");
    ASSERT_EQ(hits.size(), 2u) << describe(hits);
    EXPECT_TRUE(hits[0].startsMatch);
    // The second rectangle continues the same match; a set flag here would count the phrase twice.
    EXPECT_FALSE(hits[1].startsMatch);
    EXPECT_NEAR(hits[0].baseline, (pdftest::A4Height - pdftest::SearchFirstBaseline) * pdftest::K,
                0.01);
    EXPECT_NEAR(hits[1].baseline, (pdftest::A4Height - pdftest::SearchSecondBaseline) * pdftest::K,
                0.01);
    EXPECT_NEAR(hits[1].rect.left(), pdftest::SearchLeft * pdftest::K, 0.5);
}

TEST_F(PdfText, LinesOutsideThePageAreDropped)
{
    // "abc" stands above the page: the match's next line carries the start.
    const std::vector<Hit> split = find(2, "abc def");
    // One match gives one rectangle here, since the part above the page is dropped. The flag must
    // move to the first rectangle that is left, or the match would vanish from a count.
    ASSERT_EQ(split.size(), 1u) << describe(split);
    EXPECT_TRUE(split[0].startsMatch);
    EXPECT_NEAR(split[0].baseline, (pdftest::A4Height - pdftest::SearchFirstBaseline) * pdftest::K,
                0.01);
    EXPECT_TRUE(find(3, "xyz").empty());
}

TEST_F(PdfText, OnAQuarterTurnedPageALineIsOneRectangle)
{
    // The characters of a displayed line share their page x.
    const std::vector<Hit> hits = find(4, "cat and THE");
    ASSERT_EQ(hits.size(), 1u) << describe(hits);
    // A line that was merged in unturned page coordinates would come out taller than wide.
    EXPECT_GT(hits[0].rect.width(), hits[0].rect.height());
    EXPECT_NEAR(hits[0].baseline, pdftest::SearchTurnedFirstLine * pdftest::K, 0.01);
    const std::vector<Hit> the = find(4, "the");
    ASSERT_EQ(the.size(), 3u) << describe(the);
    // The third hit is the one inside "another", on the second line, which is displayed 20 units
    // below the first.
    EXPECT_NEAR(the[2].baseline, (pdftest::SearchTurnedFirstLine + 20) * pdftest::K, 0.01);

    const Glyphs found = glyphs(4);
    EXPECT_EQ(found.text, "The cat and THE dog\nanother cat");
    // Turned clockwise: the page's bottom left corner is the displayed top left.
    EXPECT_NEAR(found.origins[0].x(), pdftest::SearchLeft * pdftest::K, 0.01);
    EXPECT_NEAR(found.origins[0].y(), pdftest::SearchTurnedFirstLine * pdftest::K, 0.01);
}

TEST_F(PdfText, NullHandlesCallNothing)
{
    bool called = false;
    // Unlike on a page without text, the reserve callback is not called here, not even with 0.
    extractTextGlyphs(
        nullptr, nullptr, [&](int) { called = true; }, [&](QPointF, QRectF, QChar) {});
    search(nullptr, nullptr, "x", [&](QRectF, double, bool) { called = true; });
    EXPECT_FALSE(called);
}
