// The formatter's grouping of recognised lines into paragraphs, bullet items, checkbox items
// and headings, and its repair of the reading order.

#include "handwritingconversion/textformatter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Type = scene::ParagraphStyle::Type;

RecognizedWord word(const QString &label, double x, double y, double width = 40, double height = 10)
{
    return RecognizedWord {QRectF(x, y, width, height), label, false};
}

RecognizedWord space()
{
    return RecognizedWord {QRectF(), QStringLiteral(" "), false};
}

// A line of words 40 wide with a space word between them, from x at the top y.
RecognizedLine line(const QStringList &labels, double x, double y, double height = 10)
{
    RecognizedLine words;
    for (const QString &label : labels) {
        if (!words.isEmpty())
            words.append(space());
        words.append(word(label, x, y, 40, height));
        x += 50;
    }
    return words;
}

// Styles compare by what they give the paragraph: a subheading's type() reads back as the
// second subheading's, whose look it shares.
struct Block
{
    Block(Type type, QString text) : style(type), text(std::move(text)) { }
    Block(scene::ParagraphStyle style, QString text)
        : style(std::move(style)), text(std::move(text))
    { }
    scene::ParagraphStyle style;
    QString text;
    bool operator==(const Block &) const = default;
};

std::vector<Block> blocksOf(QList<RecognizedLine> lines)
{
    const TextFormatter formatter(std::move(lines));
    std::vector<Block> blocks;
    for (const auto &style : formatter.styles())
        blocks.emplace_back(style->paragraphStyle(), style->text());
    return blocks;
}

std::string describe(const std::vector<Block> &blocks)
{
    std::string text;
    for (const Block &block : blocks)
        text += std::to_string(int(block.style.type())) + ":" + block.text.toStdString() + "|";
    return text;
}

// Lines of one element as the cloud gives them: every line but the last ends on a space word,
// which has no box.
QList<RecognizedLine> element(const QList<QStringList> &lines, double top = 0)
{
    QList<RecognizedLine> result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        RecognizedLine words = line(lines.at(i), 0, top + 16 * double(i));
        if (i + 1 < lines.size())
            words.append(space());
        result.append(words);
    }
    return result;
}

// Lines of one element written by hand, each word's box as far as its ink reaches: up to
// the tops of its tall letters and dots, down to its tails.
QList<RecognizedLine> handwritten(const QList<QStringList> &lines, double top = 0, double left = 0)
{
    const QString tall = QStringLiteral("bdfhijklt");
    const QString tailed = QStringLiteral("gjpqy");
    QList<RecognizedLine> result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const double baseline = top + 24 * double(i) + 15;
        RecognizedLine words;
        double x = left;
        for (const QString &label : lines.at(i)) {
            if (!words.isEmpty())
                words.append(space());
            const auto has = [&](const QString &letters) {
                return std::any_of(label.begin(), label.end(),
                                   [&](QChar c) { return letters.contains(c); });
            };
            const double above = has(tall) ? 15 : 10;
            const double below = has(tailed) ? 5 : 0;
            words.append(word(label, x, baseline - above, 40, above + below));
            x += 50;
        }
        if (i + 1 < lines.size())
            words.append(space());
        result.append(words);
    }
    return result;
}

TEST(TextFormatter, GroupsLinesIntoBlocksByMarkersGapsAndIndentation)
{
    const QString bullet = QString::fromUtf8("•");
    const QString ballot = QString::fromUtf8("☐");
    const struct
    {
        const char *name;
        QList<RecognizedLine> lines;
        std::vector<Block> blocks;
    } rows[] = {
        {"no lines", {}, {}},
        {"one line", {line({"alpha", "beta"}, 0, 0)}, {{Type::Paragraph, "alpha beta\n"}}},
        // Lines that end on a word, as each element's last line does, are set a space apart:
        // two elements read as one paragraph once came back as one word.
        {"close lines make one paragraph",
         {line({"alpha"}, 0, 0), line({"beta"}, 0, 14)},
         {{Type::Paragraph, "alpha beta\n"}}},
        {"a line that ends on its reflow label takes no second space",
         {RecognizedLine {word("alpha", 0, 0), space()}, line({"beta"}, 0, 14)},
         {{Type::Paragraph, "alpha beta\n"}}},
        {"a word split across lines stays whole",
         {RecognizedLine {word("exam", 0, 0), RecognizedWord {QRectF(), QString(), true}},
          line({"ple"}, 0, 14)},
         {{Type::Paragraph, "example\n"}}},
        {"a gap taller than the lines breaks the paragraph",
         {line({"alpha"}, 0, 0), line({"beta"}, 0, 40)},
         {{Type::Paragraph, "alpha\n"}, {Type::Paragraph, "beta\n"}}},
        {"a bullet item takes the following plain line",
         {line({bullet, "buy", "milk"}, 0, 0), line({"today"}, 0, 14)},
         {{Type::Bulletpoint, "buy milk today\n"}}},
        {"a bullet item ends at the next bullet",
         {line({"*", "one"}, 0, 0), line({"-", "two"}, 0, 14)},
         {{Type::Bulletpoint, "one\n"}, {Type::Bulletpoint, "two\n"}}},
        {"a ballot box starts a checkbox item",
         {line({ballot, "call"}, 0, 0)},
         {{Type::CheckboxUnchecked, "call\n"}}},
        {"a small o starts a checkbox item",
         {line({"o", "call"}, 0, 0)},
         {{Type::CheckboxUnchecked, "call\n"}}},
        {"a hyphen followed by a letter is no marker",
         {RecognizedLine {word("-word", 0, 0)}},
         {{Type::Paragraph, "-word\n"}}},
        {"a line indented by more than an eighth of the width starts a block",
         {line({"alpha", "beta", "gamma"}, 0, 0), line({"delta"}, 30, 14)},
         {{Type::Paragraph, "alpha beta gamma\n"}, {Type::Paragraph, "delta\n"}}},
        {"a slight indentation joins the block",
         {line({"alpha", "beta", "gamma"}, 0, 0), line({"delta"}, 10, 14)},
         {{Type::Paragraph, "alpha beta gamma delta\n"}}},
        // Space words have no height: a line of many words is as tall as one of a single
        // word.
        {"a paragraph ending on one word",
         element({{"this", "is", "a", "very"},
                  {"small", "and", "a", "very"},
                  {"simple", "text", "of", "a"},
                  {"house"}}),
         {{Type::Paragraph, "this is a very small and a very simple text of a house\n"}}},
        {"two paragraphs, each ending on one word",
         element({{"this", "is", "a", "very"}, {"small", "and", "a", "very"}, {"simple"}})
             + element({{"text", "of", "a", "very"}, {"small", "and", "a", "old"}, {"house"}}, 100),
         {{Type::Paragraph, "this is a very small and a very simple\n"},
          {Type::Paragraph, "text of a very small and a old house\n"}}},
        // A word with tall letters and a tail reaches higher and lower than a line's short
        // words, but a line of it alone, which the reader may give as a block of its own, is
        // written no larger than the lines of many words.
        {"handwriting whose letters reach up and down",
         handwritten({{"this", "is", "a", "very"}, {"small", "and", "a", "very"}})
             + handwritten({{"simple"}}, 100)
             + handwritten({{"text", "of", "a", "very"}, {"small", "and", "a", "old"}}, 200)
             + handwritten({{"house"}}, 300),
         {{Type::Paragraph, "this is a very small and a very\n"},
          {Type::Paragraph, "simple\n"},
          {Type::Paragraph, "text of a very small and a old\n"},
          {Type::Paragraph, "house\n"}}},
        // Words written one under another, at the pitch of the lines above: a box of short
        // letters alone leaves more room to the next one than a box with tall letters and a
        // tail does, but the hand and its spacing are the same in both columns.
        {"columns of single words, with and without tall letters and tails",
         handwritten({{"garden"}, {"light"}, {"before"}, {"table"}, {"night"}})
             + handwritten({{"one"}, {"sun"}, {"moon"}, {"even"}, {"car"}}, 0, 300),
         {{Type::Paragraph, "garden light before table night\n"},
          {Type::Paragraph, "one sun moon even car\n"}}},
        {"single words under a blank line's gap",
         handwritten({{"garden"}, {"one"}}) + handwritten({{"moon"}, {"light"}}, 72),
         {{Type::Paragraph, "garden one\n"}, {Type::Paragraph, "moon light\n"}}},
        {"a title written large leaves the gaps of the body as they are",
         QList<RecognizedLine> {RecognizedLine {word("Title", 0, 0, 200, 50)}}
             + element({{"alpha", "beta"}, {"gamma", "delta"}}, 200)
             + element(QList<QStringList> {{"epsilon"}}, 246),
         {{Type::Paragraph, "Title\n"},
          {Type::Paragraph, "alpha beta gamma delta\n"},
          {Type::Paragraph, "epsilon\n"}}},
    };
    for (const auto &row : rows) {
        const std::vector<Block> blocks = blocksOf(row.lines);
        EXPECT_EQ(blocks, row.blocks) << row.name << ": " << describe(blocks);
    }
}

TEST(TextFormatter, ATallLineStartsAHeadingOnlyWhereABlockStarts)
{
    // One line 50 tall and nine 10 tall: mean 14, deviation 12, threshold 36.8.
    const auto lines = [](RecognizedLine first, RecognizedLine second) {
        QList<RecognizedLine> all {first, second};
        for (int i = 0; i < 8; ++i)
            all.append(RecognizedLine {word(QStringLiteral("w%1").arg(i), 0, 200 + 40 * i)});
        return all;
    };
    const RecognizedLine title {word("Title", 0, 0, 200, 50)};
    {
        const TextFormatter formatter(lines(title, RecognizedLine {word("body", 0, 120)}));
        EXPECT_DOUBLE_EQ(formatter.meanHeight(), 14);
        EXPECT_NEAR(formatter.heightDeviation(), 12, 1e-5);
        ASSERT_FALSE(formatter.styles().empty());
        EXPECT_EQ(formatter.styles().front()->paragraphStyle(),
                  scene::ParagraphStyle(Type::Subheading));
        EXPECT_EQ(formatter.styles().front()->text(), "Title\n");
    }
    // The same line right under a paragraph line joins that paragraph.
    const std::vector<Block> blocks = blocksOf(lines(
        RecognizedLine {word("first", 0, 0)}, RecognizedLine {word("Title", 0, 12, 200, 50)}));
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.front(), (Block {Type::Paragraph, "first Title\n"})) << describe(blocks);
}

TEST(TextFormatter, RepairsTheReadingOrder)
{
    const struct
    {
        const char *name;
        QList<RecognizedLine> lines;
        std::vector<Block> blocks;
    } rows[] = {
        {"fragments of one visual line are joined with one space",
         {RecognizedLine {word("left", 0, 0)}, RecognizedLine {word("right", 45, 0)}},
         {{Type::Paragraph, "left right\n"}}},
        {"a fragment that ends with a space word gets no second one",
         {RecognizedLine {word("right", 45, 0)}, RecognizedLine {word("left", 0, 0), space()}},
         {{Type::Paragraph, "left right\n"}}},
        {"the lines of a column come top to bottom",
         {RecognizedLine {word("second", 0, 14)}, RecognizedLine {word("first", 0, 0)}},
         {{Type::Paragraph, "first second\n"}}},
        {"a second column is never ordered into the first",
         {RecognizedLine {word("one", 0, 100)}, RecognizedLine {word("two", 300, 0)}},
         {{Type::Paragraph, "one\n"}, {Type::Paragraph, "two\n"}}},
        {"the right column first, as its element starts higher: the left one is read first",
         {RecognizedLine {word("window", 300, 0)}, RecognizedLine {word("door", 300, 14)},
          RecognizedLine {word("garden", 0, 2)}, RecognizedLine {word("house", 0, 16)}},
         {{Type::Paragraph, "garden house\n"}, {Type::Paragraph, "window door\n"}}},
        {"the words of a line in their place from the left, the spaces between them kept",
         {RecognizedLine {word("window", 300, 0), space(), word("garden", 0, 0), space(),
                          word("gate", 100, 0)}},
         {{Type::Paragraph, "garden gate window\n"}}},
        {"a line read right to left keeps its order",
         {RecognizedLine {word(QString::fromUtf8("\u05D0\u05D1"), 300, 0), space(),
                          word(QString::fromUtf8("\u05D2\u05D3"), 0, 0)}},
         {{Type::Paragraph, QString::fromUtf8("\u05D0\u05D1 \u05D2\u05D3\n")}}},
    };
    for (const auto &row : rows) {
        const std::vector<Block> blocks = blocksOf(row.lines);
        EXPECT_EQ(blocks, row.blocks) << row.name << ": " << describe(blocks);
    }
}

} // namespace
