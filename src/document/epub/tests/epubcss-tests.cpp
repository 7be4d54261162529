/*
 * Runs the style-sheet functions on short CSS strings and compares the resulting text, numbers and
 * counts with exact expected values. Most tests are tables: a loop takes a row, hands the function
 * a fresh copy of whatever it may change, and puts the row's name or CSS in the failure message.
 * The rewriting rules change a string in place and mostly return how many places they changed, so
 * both results are compared. The style tests match an element against a sheet and go through a
 * cache, which has to be new wherever the sheet changes. The last tests cover the limits on
 * selector depth and sheet size.
 */
#include "epubcss.h"

#include <gtest/gtest.h>

#include <functional>

using namespace epubcss;

namespace {

// One rewrite: the rule runs on a copy of css, which must end up equal to expected, while count is
// the number of replacements the rule reports. A row whose expected text equals its css and whose
// count is 0 pins down input the rule must leave alone.
struct RewriteCase
{
    const char *name;
    std::function<int(QString &)> rule;
    QString css;
    QString expected;
    int count;
};

TEST(EpubCss, RewritingRules)
{
    // The lambdas fix the scale, so that every rule has the one signature the table needs. One em
    // is 38 pixels here, and a percentage font size is taken of the same 38.
    const auto em = [](QString &css) { return convertEmToPx(css, 38); };
    const auto percent = [](QString &css) { return convertFontSizePercent(css, 38); };
    // The resolution is 227 pixels to the inch, so a centimetre is 227 / 2.54, about 89.4 pixels.
    // The pt rule is given the plain 227 and works out the 72 points of an inch itself.
    const auto cm = [](QString &css) { return convertCmToPx(css, 227 / 2.54); };
    const auto pt = [](QString &css) { return convertPtToPx(css, 227); };
    // This lambda reports 0 whatever was removed, so for the background rows only the comparison
    // of the text says anything.
    const auto background = [](QString &css) {
        removeInitialBackground(css);
        return 0;
    };
    // The rounding differs by rule. Ems and percentages drop the fraction: 1.2 * 38 = 45.6 gives
    // 45px, and 80% of 38 = 30.4 gives 30px. Centimetres and points go up: 2.5cm is 223.4 and
    // gives 224px, 1pt is 3.15 and gives 4px. A line height of 1.15 gives 114%, because 1.15 * 100
    // lies just under 115 in floating point. An em length followed directly by a closing brace is
    // left as it is.
    const std::vector<RewriteCase> cases {
        {"em", em, "font-size: 1.2em;", "font-size: 45px;", 1},
        {"leading dot", em, "margin: .5em;", "margin: 19px;", 1},
        {"rem", em, "width:2rem;", "width:76px;", 1},
        {"two lengths", em, "margin: 1em 2em;", "margin: 38px 76px;", 2},
        {"minus stays", em, "text-indent: -1em;", "text-indent: -38px;", 1},
        {"no terminator", em, "p{font-size:1.2em}", "p{font-size:1.2em}", 0},
        {"upper case unit", em, "margin: 1EM;", "margin: 1EM;", 0},
        {"huge number saturates", em, "margin: 99999999999999999999em;", "margin: 2147483647px;",
         1},
        {"percent", percent, "font-size: 80%;", "font-size: 30px;", 1},
        {"fractional percent", percent, "font-size: 87.5%;", "font-size: 87.5%;", 0},
        {"cm", cm, "margin-left: 2.5cm;", "margin-left: 224px;", 1},
        {"pt", pt, "font-size: 12pt;", "font-size: 38px;", 1},
        {"pt before blank", pt, "border: 1pt solid", "border: 4px solid", 1},
        {"line height", convertLineHeight, "line-height: 1.15", "line-height: 114%", 1},
        {"line height zero", convertLineHeight, "line-height: 0", "line-height: 100%", 1},
        {"line height em", convertLineHeight, "line-height: 1.5em;", "line-height: 150%;", 1},
        {"line height percent", convertLineHeight, "line-height: 120%", "line-height: 120%", 0},
        // Each unit keeps its meaning: 32 CSS pixels are two ems of a sheet's 16-pixel font,
        // not 3200 %; points, centimetres and rems are the length rules' to turn into pixels.
        {"line height px", convertLineHeight, "div.related { line-height: 32px }",
         "div.related { line-height: 200% }", 1},
        {"line height pt", convertLineHeight, "line-height: 12pt;", "line-height: 12pt;", 0},
        {"line height rem", convertLineHeight, "line-height: 1.5rem;", "line-height: 1.5rem;", 0},
        {"line height cm", convertLineHeight, "line-height: 1cm;", "line-height: 1cm;", 0},
        {"line heights of two rules", convertLineHeight,
         "p { line-height: 1.2 } h1 { line-height: 48px; }",
         "p { line-height: 120% } h1 { line-height: 300%; }", 2},
        {"background initial", background, "a{background-color: initial; color: red}",
         "a{ color: red}", 0},
        {"background bare", background, "background:initial", "", 0},
        {"background kept", background, "background: white", "background: white", 0},
        {"justify", replaceJustify, "text-align: justify;", "text-align: left;", 1},
        {"justify case", replaceJustify, "text-align:Justify", "text-align:Justify", 0},
    };
    for (const RewriteCase &row : cases) {
        QString css = row.css;
        // The rule runs inside this check and changes css, so the comparison of the text has to
        // come second.
        EXPECT_EQ(row.rule(css), row.count) << row.name << ": " << row.css.toStdString();
        EXPECT_EQ(css, row.expected) << row.name << ": " << row.css.toStdString();
    }
}

TEST(EpubCss, FontFacesAndAliases)
{
    // Only two of the three faces count: the second has no semicolon after its family name and is
    // dropped. In the third the later of two family names wins. An alias keeps the quotes it was
    // written with, while src loses its quotes, the url() around it and the format after it.
    const QList<FontAlias> faces = parseFontFaces(
        "@font-face { font-family: 'Body Font'; src: url('fonts/body.ttf') format('truetype'); }\n"
        "@font-face { src: url(a.ttf); font-family: Unterminated }\n"
        "@font-face { font-family: A; font-family: B; src: url(\"b.otf\"); }");
    // An assertion rather than an expectation, since the at(1) calls below need two entries.
    ASSERT_EQ(faces.size(), 2);
    EXPECT_EQ(faces.at(0).alias, "'Body Font'");
    EXPECT_EQ(faces.at(0).src, "fonts/body.ttf");
    EXPECT_EQ(faces.at(1).alias, "B");
    EXPECT_EQ(faces.at(1).src, "b.otf");

    struct Row
    {
        QString css;
        QString expected;
    };
    // Only a name that stands first in the family list is replaced; after "serif," the same alias
    // stays. The rest of the declaration, be it further families or !important, is kept.
    const std::vector<Row> rows {
        {"font-family: 'Body Font';", "font-family: Bodyface;"},
        {"font-family: 'Body Font', serif;", "font-family: Bodyface, serif;"},
        {"font-family: serif, 'Body Font';", "font-family: serif, 'Body Font';"},
        {"font-family: 'Body Font' !important;", "font-family: Bodyface !important;"},
    };
    for (const Row &row : rows) {
        QString css = row.css;
        replaceFontFamily("'Body Font'", "Bodyface", css);
        EXPECT_EQ(css, row.expected) << row.css.toStdString();
    }
    QString same = "font-family: X;";
    // Renaming a family to itself counts as no change.
    EXPECT_EQ(replaceFontFamily("X", "X", same), 0);
    // The book's alias is text, not a pattern: ".*" renames nothing but itself.
    QString pattern = "font-family: Serif; font-family: .*;";
    EXPECT_EQ(replaceFontFamily(".*", "F", pattern), 1);
    EXPECT_EQ(pattern, "font-family: Serif; font-family: F;");
    // An open parenthesis without its partner would be an invalid regular expression; the count of
    // 1 shows that the alias is matched as plain text.
    QString unbalanced = "font-family: a(b;";
    EXPECT_EQ(replaceFontFamily("a(b", "F", unbalanced), 1);

    QString css = "font-family: A; p { font-family: B; }";
    // With A listed twice, the first entry's name is the one that ends up in the sheet, and the
    // rename is counted once. B has an empty replacement name and keeps its own.
    EXPECT_EQ(
        replaceFontFamilies({{"A", "a.ttf", "Fa"}, {"A", "a2.ttf", "Other"}, {"B", "", ""}}, css),
        1);
    EXPECT_EQ(css, "font-family: Fa; p { font-family: B; }");
}

// An element is given as tag, class and inline style, in that order. The expected value holds the
// scale, the margins and whether a display rule makes the element a block.
struct StyleCase
{
    const char *name;
    QString css;
    ElementInfo element;
    ElementStyle expected;
};

// Leaving out block means that no display rule applied, which differs from false, the result of
// "display: none" in the table.
ElementStyle style(QPointF scale, QMarginsF margins, std::optional<bool> block = std::nullopt)
{
    return ElementStyle {scale, margins, block};
}

TEST(EpubCss, SelectorTable)
{
    // Unset marks a value that no rule gave. It must stay distinct from 0, which "margin: auto"
    // produces.
    constexpr double U = Unset;
    const QMarginsF four(4, 4, 4, 4);
    // QMarginsF takes left, top, right, bottom, whereas CSS writes top, right, bottom, left. So
    // "margin: 1px 2px 3px 4px" is expected as {4, 1, 2, 3}, and "5px 7px" as {7, 5, 7, 5}.
    // Several rows fix the limits of the matching: "div>p" reaches a p but "div > p" does not, the
    // first of two rules for a tag wins, and an inline width counts only with a blank before it.
    const std::vector<StyleCase> cases {
        {"tag and class",
         "p { margin-left: 10px }\n.note { width: 50% }",
         {"p", "note", ""},
         style({0.5, U}, {10, U, U, U})},
        {"descendant", "div p { margin: 4px }", {"p", "", ""}, style({U, U}, four)},
        {"list", "h1, p { margin: 4px }", {"p", "", ""}, style({U, U}, four)},
        {"compound is not the tag",
         "p.intro { margin: 4px }",
         {"p", "", ""},
         style({U, U}, {U, U, U, U})},
        {"compound by class pair",
         "p.intro { margin: 4px }",
         {"p", "intro", ""},
         style({U, U}, four)},
        {"child without blanks", "div>p { margin: 4px }", {"p", "", ""}, style({U, U}, four)},
        {"child with blanks",
         "div > p { margin: 4px }",
         {"p", "", ""},
         style({U, U}, {U, U, U, U})},
        {"first rule only",
         "p { margin: 1px }\np { margin: 2px }",
         {"p", "", ""},
         style({U, U}, {1, 1, 1, 1})},
        {"four margins",
         "p { margin: 1px 2px 3px 4px }",
         {"p", "", ""},
         style({U, U}, {4, 1, 2, 3})},
        {"two margins", "p { margin: 5px 7px }", {"p", "", ""}, style({U, U}, {7, 5, 7, 5})},
        {"auto", "p { margin: auto }", {"p", "", ""}, style({U, U}, {0, 0, 0, 0})},
        {"shorthand ends the scan",
         "p { margin: 0; margin-left: 3px }",
         {"p", "", ""},
         style({U, U}, {0, 0, 0, 0})},
        {"display block", "p { display: block }", {"p", "", ""}, style({U, U}, {U, U, U, U}, true)},
        {"class display wins",
         "p { display: block }\n.x { display: none }",
         {"p", "x", ""},
         style({U, U}, {U, U, U, U}, false)},
        {"inline style needs a leading blank",
         "",
         {"img", "", "width: 50%"},
         style({U, U}, {U, U, U, U})},
        {"inline style", "", {"img", "", "height: 10%; width: 50%"}, style({0.5, U}, {U, U, U, U})},
        {"class with pattern characters",
         "a { margin: 2px }",
         {"b", "(a|b)", ""},
         style({U, U}, {U, U, U, U})},
    };
    for (const StyleCase &row : cases) {
        // A new cache for every row: many rows ask for the tag p under the same index 0 with
        // another sheet, and a shared cache could answer with an earlier row's style.
        ElementStyleCache cache;
        EXPECT_EQ(parseData(row.element, 0, row.css, cache), row.expected)
            << row.name << ": " << row.css.toStdString();
    }
}

TEST(EpubCss, AccumulatedStyleStopsAtTheBody)
{
    const QString css = "html { margin: 100px }\nbody { margin-top: 1px }\ndiv { width: 50%; "
                        "margin-top: 2px }\nimg { width: 50%; margin-top: 3px }";
    ElementStyleCache cache;
    // The elements run from the outermost to the innermost. Scales multiply, 0.5 for div times 0.5
    // for img, and top margins add up from the body inwards: 1 + 2 + 3 = 6. The 100px of html is
    // left out, which is also why the left margin stays unset.
    const ElementStyle result = parseDataAccumulated(
        {{"html", "", ""}, {"body", "", ""}, {"div", "", ""}, {"img", "", ""}}, 0, css, cache);
    EXPECT_DOUBLE_EQ(result.scale.x(), 0.25);
    EXPECT_DOUBLE_EQ(result.margins.top(), 6);
    EXPECT_EQ(result.margins.left(), Unset);
    // isBlock is an optional, so this asks whether it is empty; a stored false would fail here.
    EXPECT_FALSE(result.isBlock);
    // Styles found on the way are kept under the index passed in, here 0, and then by element.
    EXPECT_TRUE(cache[0].contains("div"));
}

TEST(EpubCss, CompoundSelectorsAreCounted)
{
    // Blanks, ">", "+" and "~" part compounds, but not inside parentheses or brackets: "a:not(.b
    // c)" is one, and "[title='a b'] p" is two. Blanks at the ends or in a row add nothing.
    const std::vector<std::pair<QString, qint64>> rows {
        {"p", 1},           {"div > p.x a", 3},     {"a+b~c", 3},
        {"a:not(.b c)", 1}, {"[title='a b'] p", 2}, {"  body   p  ", 2},
    };
    for (const auto &[selector, count] : rows)
        EXPECT_EQ(compoundCount(selector), count) << selector.toStdString();
}

TEST(EpubCss, AStyleSheetIsReadWithinItsBudget)
{
    // One div more than the bound, and a p after them, so the selector is too deep whatever value
    // the bound has.
    const QString deep
        = QStringLiteral("div ").repeated(MaxSelectorDepth + 1) + QStringLiteral("p");
    // The budget lists rules, compounds and characters, in that order; the cuts list rules,
    // selectors and at-rules. An empty budget in a row means the default one.
    struct Row
    {
        const char *name;
        QString css;
        SheetBudget budget;
        QString expected;
        SheetCuts cuts;
    };
    // A selector that is too deep leaves its list, and the rule goes too, counted as well, once no
    // selector remains. With three compounds allowed, "a b" uses two and "c d" no longer fits.
    // Rules inside a media block draw on the same budget, but the block itself does not count as a
    // rule. Of the at-rules without a block, @charset stays while @namespace and @import are cut.
    const std::vector<Row> rows {
        {"rules kept whole", "p{a:b}\n\nh1 , h2 {c:d}", {}, "p {a:b}\nh1, h2 {c:d}\n", {}},
        {"a selector too deep", deep + ", h1 {a:b}", {}, "h1 {a:b}\n", {0, 1, 0}},
        {"every selector too deep", deep + " {a:b} p {c:d}", {}, "p {c:d}\n", {1, 1, 0}},
        {"over the rules",
         "a {x:y} b {x:y} c {x:y}",
         {2, 100, 100},
         "a {x:y}\nb {x:y}\n",
         {1, 0, 0}},
        {"over the compounds", "a b {x:y} c d {x:y}", {10, 3, 100}, "a b {x:y}\n", {1, 0, 0}},
        {"over the characters", "a {x:y} b {x:y}", {10, 10, 10}, "a {x:y}\n", {1, 0, 0}},
        {"rules of a media block count",
         "@media screen { a {x:y} b {x:y} }",
         {1, 10, 100},
         "@media screen {a {x:y}\n}\n",
         {1, 0, 0}},
        {"statement at-rules",
         "@charset \"x\"; @namespace e \"u\"; a {x:y} @import \"b.css\";",
         {},
         "@charset \"x\";\na {x:y}\n",
         {0, 0, 2}},
        {"unclosed rule", "a {x:y", {}, "a {x:y\n", {}},
        {"no block", "a {x:y} b", {}, "a {x:y}\n", {1, 0, 0}},
    };
    for (const Row &row : rows) {
        // The rows are const, so the call gets its own budget, and cuts starts afresh so that
        // counts do not carry over from one row to the next.
        SheetBudget budget = row.budget;
        SheetCuts cuts;
        EXPECT_EQ(readableStyleSheet(row.css, budget, cuts), row.expected) << row.name;
        EXPECT_EQ(cuts.rules, row.cuts.rules) << row.name;
        EXPECT_EQ(cuts.selectors, row.cuts.selectors) << row.name;
        EXPECT_EQ(cuts.atRules, row.cuts.atRules) << row.name;
    }
}

} // namespace
