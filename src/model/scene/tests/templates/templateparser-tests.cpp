/*
 * Feeds JSON page templates to scene::templates::Parser and checks either the error text or the
 * tree that comes out. The table-driven half runs a ParseCase through a fresh Parser and compares
 * errorText() and the return value; the TemplateParseTree tests walk from root() down to groups,
 * paths and texts, build inputs too large to write out, or give page metrics that must be refused.
 * The order is the same throughout: make a Parser from metrics, call parse(), then read
 * errorText() or root(). Text items can use their own measured width, so tests that parse text
 * load the fonts first.
 */
#include "text/pagefonts-test-support.h"

#include "scene/templates/pagetemplate.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace templateparsertests {

using namespace scene::templates;

// A page of 1404 by 1872 at 226 dots per inch, all positive as parse() demands. The template size
// and the bounds of the lines template expected further down hold for these numbers, so changing
// them means new expectations there.
const PageMetrics kMetrics {QSizeF(1404, 1872), QRectF(-936, 0, 1872, 1404), 226};

// A file of one top-level item.
QByteArray withItem(const char *item)
{
    // The item goes in as it stands, without quoting or checking, which lets a case pass "7" to
    // get an array element that is no object. The result owns its bytes, so callers may hand in
    // constData() of a temporary.
    return QByteArray("{\"formatVersion\": 1, \"items\": [") + item + "]}";
}

// One row of the table. The two pointers are not owned and must outlive the tests, which string
// literals do; errorText must not be null, since the test builds a std::string from it.
struct ParseCase
{
    // More than a label: the test body looks for "group without visible child" by this name, so
    // renaming that case means changing the comparison too.
    const char *name;
    QByteArray file;
    // Empty: the parse succeeds.
    const char *errorText;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. A failing case then shows its name and JSON instead of the raw bytes of the struct.
void PrintTo(const ParseCase &c, std::ostream *out)
{
    *out << c.name << ": " << c.file.toStdString();
}

class TemplateParse : public testing::TestWithParam<ParseCase>
{
public:
    // Runs once before the first case, not once per case. The cases with "textWidth" in a position
    // need a font to measure with.
    static void SetUpTestSuite() { ensureTextFontsLoaded(); }
};

// The error text is compared before the return value, and both checks are EXPECTs, so a case that
// gets both wrong reports both.
TEST_P(TemplateParse, GivesTheTreeOrTheError)
{
    const ParseCase &c = GetParam();
    // A new parser for each case, so no error text or constants of an earlier file can carry over.
    Parser parser(kMetrics);
    const bool ok = parser.parse(c.file);
    // A text ending in "..." gives how the error text starts.
    const std::string expected = c.errorText;
    // The size test keeps a bare "..." from turning into an empty prefix, which would match
    // whatever the parser says. "error: json parse error: ..." leaves 25 characters to compare and
    // leaves open the wording behind them.
    if (expected.size() > 3 && expected.ends_with("..."))
        EXPECT_TRUE(
            parser.errorText().toStdString().starts_with(expected.substr(0, expected.size() - 3)))
            << parser.errorText().toStdString();
    else
        EXPECT_EQ(parser.errorText().toStdString(), expected);
    // An empty error text normally goes with success. The named exception is a group whose
    // children are all invisible: parse() returns false and leaves errorText() empty, so callers
    // cannot take an empty text as proof of a usable tree. A file with an empty 'items' array, by
    // contrast, succeeds.
    if (*c.errorText == 0 && std::string(c.name) != "group without visible child")
        EXPECT_TRUE(ok);
    else
        EXPECT_FALSE(ok);
}

// The innermost item of the deep nesting test, valid by itself so that the depth is what gets
// refused.
const char *kPath = R"({"type": "path", "data": ["M", 0, 0, "L", 1, 1]})";

// Joins adjacent string literals, so extra must be made of literals, not a variable. The fixed
// part ends in a comma, so extra must hold at least one member or the JSON breaks. GROUP may be
// used inside its own argument, because arguments are expanded before they are put in; both levels
// then carry the id "g".
#define GROUP(extra)                                                                                    \
    R"({"type": "group", "id": "g", "boundingBox": {"x": 0, "y": 0, "width": 10, "height": 10},)" extra \
    "}"

// Item errors end in a trail of '[type]:id' lines, outermost item first and 'n/a' for a missing
// id; a failing 'visible' gives none. Numbers before the first path command count towards that
// command: 5, M, 0, 0 is reported as 3 elements. Rotation includes its limit, so -360 passes and
// 361 fails. Cell counts multiply through nested groups: 1000 rows around 1000 columns make
// 1000000, past the limit of 100000. The tests are numbered by place in this list, so a case put
// in the middle shifts the numbers after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateParse,
    testing::Values(
        ParseCase {"empty items", "{\"formatVersion\": 1, \"items\": []}", ""},
        ParseCase {"version 1.0", "{\"formatVersion\": 1.0, \"items\": []}", ""},
        ParseCase {"version as text", "{\"formatVersion\": \"1\", \"items\": []}",
                   "error: incompatible version\n"},
        ParseCase {"version 2", "{\"formatVersion\": 2, \"items\": []}",
                   "error: incompatible version\n"},
        ParseCase {"array document", "[1, 2]", "error: incompatible version\n"},
        ParseCase {"no input", "", "error: no input\n"},
        ParseCase {"no items", "{\"formatVersion\": 1}", "error: missing 'items' array\n"},
        ParseCase {"bad json", "{\"formatVersion\": 1,", "error: json parse error: ..."},
        ParseCase {"constants not array", "{\"formatVersion\": 1, \"constants\": 3, \"items\": []}",
                   "error: 'constants' object is not an array\n"},
        ParseCase {"constant not object",
                   "{\"formatVersion\": 1, \"constants\": [3], \"items\": []}",
                   "error: value in 'constants' array is not an object\n"},
        ParseCase {"constant of two keys",
                   "{\"formatVersion\": 1, \"constants\": [{\"a\": 1, \"b\": 2}], \"items\": []}",
                   "error: value in 'constants' array should be an object with a single 'key': "
                   "'value' pair\n"},
        ParseCase {
            "constant with parent name",
            "{\"formatVersion\": 1, \"constants\": [{\"a\": \"parentWidth\"}], \"items\": []}",
            "error: failed to parse expression 'parentWidth': unknown constant: "
            "'parentWidth'\n"},
        ParseCase {"unknown type", withItem("{\"type\": \"circle\", \"id\": \"c\"}"),
                   "error: unknown item type\n[circle]:c\n"},
        ParseCase {"element not object", withItem("7"),
                   "error: unknown item type\n[unknown]:n/a\n"},
        ParseCase {
            "wrong lineTo inside group",
            withItem(
                R"({"type": "group", "id": "lines", "boundingBox": {"x": 0, "y": 0, "width": 10, "height": 10}, "children": [{"type": "path", "data": ["M", 0, 0, "L", 1, 2, 3]}]})"),
            "error: invalid lineTo (L) command in path data, 3 elements, expected 2\n"
            "[group]:lines\n[path]:n/a\n"},
        ParseCase {
            "numbers before the first command",
            withItem(R"({"type": "path", "data": [5, "M", 0, 0]})"),
            "error: invalid moveTo (M) command in path data, 3 elements, expected 2\n[path]:n/a\n"},
        ParseCase {"close with a number",
                   withItem(R"({"type": "path", "data": ["M", 0, 0, "Z", 1]})"),
                   "error: invalid close (Z) command in path data, 1 elements, expected "
                   "none\n[path]:n/a\n"},
        ParseCase {"lower-case command is an expression",
                   withItem(R"({"type": "path", "data": ["M", 0, "m"]})"),
                   "error: failed to parse expression 'm': unknown constant: 'm'\n[path]:n/a\n"},
        ParseCase {"empty expression", withItem(R"({"type": "path", "data": ["M", 0, ""]})"),
                   "error: failed to parse expression '': invalid number\n[path]:n/a\n"},
        ParseCase {"no data", withItem(R"({"type": "path"})"),
                   "error: path 'data' is empty or missing\n[path]:n/a\n"},
        ParseCase {"fully invisible path",
                   withItem(R"({"type": "path", "strokeColor": "#00000000", "data": ["M", 0, 0]})"),
                   "error: illegal combination of 'strokeColor' and 'fillColor', path is fully "
                   "invisible\n[path]:n/a\n"},
        ParseCase {
            "fill without outline",
            withItem(
                R"({"type": "path", "strokeColor": null, "fillColor": "#000000", "data": ["M", 0, 0]})"),
            ""},
        ParseCase {"colour without hash",
                   withItem(R"({"type": "path", "strokeColor": "FF0000", "data": ["M", 0, 0]})"),
                   "error: invalid color, trailing '#' expected\n[path]:n/a\n"},
        ParseCase {"three-digit colour",
                   withItem(R"({"type": "path", "strokeColor": "#F00", "data": ["M", 0, 0]})"),
                   "error: invalid color, expected a string on the form '#RRGGBB' or '#AARRGGBB', "
                   "got='#F00'\n[path]:n/a\n"},
        ParseCase {"colour not hex",
                   withItem(R"({"type": "path", "strokeColor": "#GG0000", "data": ["M", 0, 0]})"),
                   "error: invalid color; failed to convert from string\n[path]:n/a\n"},
        ParseCase {
            "both colours wrong, the fill named",
            withItem(
                R"({"type": "path", "fillColor": 5, "strokeColor": "#1", "data": ["M", 0, 0]})"),
            "error: invalid color, expected '#RRGGBB'-style string\n[path]:n/a\n"},
        ParseCase {
            "empty text",
            withItem(
                R"({"type": "text", "text": "", "fontSize": 10, "position": {"x": 0, "y": 0}})"),
            "error: 'text' property cannot be empty\n[text]:n/a\n"},
        ParseCase {
            "fractional font size",
            withItem(
                R"({"type": "text", "text": "a", "fontSize": 24.5, "position": {"x": 0, "y": 0}})"),
            "error: 'fontSize' must be a positive value\n[text]:n/a\n"},
        ParseCase {"no position", withItem(R"({"type": "text", "text": "a", "fontSize": 24})"),
                   "error: 'position' is empty or missing\n[text]:n/a\n"},
        ParseCase {
            "both flags wrong",
            withItem(
                R"({"type": "text", "text": "a", "fontSize": 24, "position": {"x": 0, "y": 0}, "bold": "yes", "italic": "no"})"),
            "error: boolean value expected, got='no'\n[text]:n/a\n"},
        ParseCase {
            "rotation 361",
            withItem(
                R"({"type": "text", "text": "a", "fontSize": 24, "position": {"x": 0, "y": 0}, "rotation": 361})"),
            "error: 'rotate' must be within +/- 0-360 degrees.\n[text]:n/a\n"},
        ParseCase {
            "rotation -360",
            withItem(
                R"({"type": "text", "text": "a", "fontSize": 24, "position": {"x": 0, "y": 0}, "rotation": -360})"),
            ""},
        ParseCase {
            "textWidth in position",
            withItem(
                R"({"type": "text", "text": "abc", "fontSize": 24, "position": {"x": "100 - textWidth", "y": "textWidth"}})"),
            ""},
        ParseCase {"textWidth in a path",
                   withItem(R"({"type": "path", "data": ["M", 0, "textWidth"]})"),
                   "error: failed to parse expression 'textWidth': unknown constant: "
                   "'textWidth'\n[path]:n/a\n"},
        ParseCase {
            "missing bounds",
            withItem(R"({"type": "group", "children": [{"type": "path", "data": ["M", 0, 0]}]})"),
            "error: missing or invalid bounds\n[group]:n/a\n"},
        ParseCase {
            "zero width",
            withItem(
                R"({"type": "group", "boundingBox": {"x": 0, "y": 0, "width": 0, "height": 1}, "children": [{"type": "path", "data": ["M", 0, 0]}]})"),
            "error: missing or invalid bounds\n[group]:n/a\n"},
        ParseCase {"no children", withItem(GROUP("\"children\": []")),
                   "error: missing or empty 'children' list\n[group]:g\n"},
        ParseCase {"group without visible child",
                   withItem(GROUP("\"children\": [{\"type\": \"path\", \"visible\": false, "
                                  "\"data\": [\"M\", 0, 0]}]")),
                   ""},
        ParseCase {"parent names in children",
                   withItem(GROUP("\"children\": [{\"type\": \"path\", \"data\": [\"M\", "
                                  "\"parentWidth\", \"parentX\"]}]")),
                   ""},
        ParseCase {
            "parent names in top-level bounds",
            withItem(
                R"({"type": "group", "boundingBox": {"x": 0, "y": 0, "width": "parentWidth", "height": 1}, "children": [{"type": "path", "data": ["M", 0, 0]}]})"),
            "error: missing or invalid bounds\n[group]:n/a\n"},
        ParseCase {"failing visible fails without a trail",
                   withItem(R"({"type": "path", "visible": "nope", "data": ["M", 0, 0]})"),
                   "error: failed to parse expression 'nope': unknown constant: 'nope'\n"},
        // Refused: what a hostile file could make the painter or the parser do.
        ParseCase {
            "open rows of tiny cells",
            withItem(
                R"({"type": "group", "boundingBox": {"x": 0, "y": 0, "width": 10, "height": 0.001}, "repeat": {"rows": "infinite"}, "children": [{"type": "path", "data": ["M", 0, 0]}]})"),
            "error: repeated cells smaller than 1 pixel\n[group]:n/a\n"},
        ParseCase {
            "a billion cells",
            withItem(
                R"({"type": "group", "boundingBox": {"x": 0, "y": 0, "width": 10, "height": 10}, "repeat": {"rows": 100000, "columns": 10000}, "children": [{"type": "path", "data": ["M", 0, 0]}]})"),
            "error: more than 100000 repeated cells\n[group]:n/a\n"},
        ParseCase {"nested counts multiply",
                   withItem(GROUP("\"repeat\": {\"rows\": 1000}, \"children\": [" GROUP(
                       "\"repeat\": {\"columns\": 1000}, \"children\": [{\"type\": \"path\", "
                       "\"data\": [\"M\", 0, 0]}]") "]")),
                   "error: more than 100000 repeated cells\n[group]:g\n[group]:g\n"},
        ParseCase {
            "bounds beyond any page",
            withItem(
                R"({"type": "group", "boundingBox": {"x": 1e300, "y": 0, "width": 10, "height": 10}, "children": [{"type": "path", "data": ["M", 0, 0]}]})"),
            "error: missing or invalid bounds\n[group]:n/a\n"},
        ParseCase {
            "infinite bounds from an expression",
            withItem(
                R"({"type": "group", "boundingBox": {"x": 0, "y": 0, "width": "10 * 1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000", "height": 10}, "children": [{"type": "path", "data": ["M", 0, 0]}]})"),
            "error: missing or invalid bounds\n[group]:n/a\n"}));

// One file covers constants, visibility, colours and the forms of 'repeat', so the item order in
// the JSON and the indexes into children below must be changed together.
TEST(TemplateParseTree, KeepsVisibleItemsInOrderWithTheirValues)
{
    // A plain TEST has no suite set-up, and this one may be run alone by a filter, so it loads the
    // fonts itself.
    ensureTextFontsLoaded();
    Parser parser(kMetrics);
    // Constants are evaluated in file order and may be defined again: "first" takes w while it is
    // 10, "second" after it has become 20. A failed parse ends the test here, before the tree is
    // read.
    ASSERT_TRUE(parser.parse(R"({"formatVersion": 1,
        "constants": [{"w": 10}, {"first": "w"}, {"w": 20}, {"second": "w"}],
        "items": [
          {"type": "group", "id": "g", "boundingBox": {"x": "first", "y": "second", "width": 5, "height": 6},
           "repeat": {"rows": "2.5", "columns": 2.5},
           "children": [{"type": "path", "id": "p", "strokeColor": "#80FF0000", "strokeWidth": 1.5,
                         "antialiasing": false, "data": ["M", 0, 0, "C", 1, 2, 3, 4, 5, 6, "Z"]},
                        {"type": "path", "visible": 0, "data": ["M", 0, 0]},
                        {"type": "path", "visible": "0", "data": ["M", 0, 0]}]},
          {"type": "text", "text": "Day:", "fontSize": 72, "bold": true, "italic": true,
           "color": "#FF0000", "rotation": 90, "position": {"x": 1, "y": 2}},
          {"type": "group", "boundingBox": {"x": 0, "y": 0, "width": 5, "height": 6},
           "repeat": {}, "children": [{"type": "path", "data": ["M", 0, 0]}]},
          {"type": "group", "boundingBox": {"x": 0, "y": 0, "width": 5, "height": 6},
           "repeat": {"rows": "up", "columns": "up"}, "children": [{"type": "path", "data": ["M", 0, 0]}]},
          {"type": "group", "boundingBox": {"x": 0, "y": 0, "width": 5, "height": 6},
           "repeat": {"rows": "100000 * 100000 * 100000", "columns": "-5"},
           "children": [{"type": "path", "data": ["M", 0, 0]}]}
        ]})"));
    const auto root = parser.root();
    // Stops the test before the indexes 0 to 4 are used on a shorter list.
    ASSERT_EQ(root->children.size(), 5u);
    EXPECT_EQ(root->templateSize, QSizeF(1404, 1872));
    // A cast to a reference throws std::bad_cast when the item has another type, so a wrong tree
    // fails the test instead of being read as a Group.
    const auto &group = dynamic_cast<const Group &>(*root->children[0]);
    // x is "first" and y is "second", so 10 and 20 show that the later w did not reach back to the
    // earlier constant.
    EXPECT_EQ(group.bounds, QRectF(10, 20, 5, 6));
    EXPECT_TRUE(group.repeat.enabled);
    // The same 2.5 is given in two forms. As text it is an expression and loses its fraction,
    // giving 2; as a JSON number with a fraction it counts as 0.
    EXPECT_EQ(group.repeat.rows, 2);
    EXPECT_EQ(group.repeat.columns, 0);
    // "visible": 0 is not a boolean or an expression: the item stays.
    ASSERT_EQ(group.children.size(), 2u);
    // The first of the two that stay is "p". The child with the text "0" is gone, as that is an
    // expression giving zero.
    const auto &path = dynamic_cast<const Path &>(*group.children[0]);
    EXPECT_EQ(path.id, QStringLiteral("p"));
    // Eight digits put the alpha first: 80, then FF0000.
    EXPECT_EQ(path.strokeColor, 0x80FF0000u);
    // The path names no fill colour, and the default of 0 has zero alpha, so nothing is filled.
    EXPECT_EQ(path.fillColor, 0u);
    EXPECT_FLOAT_EQ(path.strokeWidth, 1.5f);
    EXPECT_FALSE(path.antialiasing);
    // The move counts 1 and the cubic curve 3, two control points and an end point. Closing adds 1
    // more, a line from (5, 6) back to (0, 0), which makes 5.
    EXPECT_EQ(path.path.elementCount(), 5);
    const auto &text = dynamic_cast<const Text &>(*root->children[1]);
    // Six digits carry no alpha, so the colour comes out opaque: FF is put in front of FF0000.
    EXPECT_EQ(text.color, 0xFFFF0000u);
    EXPECT_TRUE(text.bold);
    EXPECT_TRUE(text.italic);
    EXPECT_EQ(text.rotation, 90);
    EXPECT_EQ(text.fontSize, 72);
    // An empty 'repeat' object is accepted but does not switch repetition on; the group is drawn
    // as if it had none.
    EXPECT_FALSE(dynamic_cast<const Group &>(*root->children[2]).repeat.enabled);
    // "up" is a code for rows only; for columns it is an expression that fails: 0.
    const auto &up = dynamic_cast<const Group &>(*root->children[3]);
    EXPECT_EQ(up.repeat.rows, Repeat::Up);
    EXPECT_EQ(up.repeat.columns, 0);
    // A count no int holds counts as nothing; an expression giving a code acts as the code.
    const auto &huge = dynamic_cast<const Group &>(*root->children[4]);
    // 100000 * 100000 * 100000 is 10^15, while a 32-bit int ends at 2147483647.
    EXPECT_EQ(huge.repeat.rows, 0);
    // This ties "-5" to Right, so the number behind that code cannot change without failing here.
    EXPECT_EQ(huge.repeat.columns, Repeat::Right);
}

// Both inputs lie just past a limit and are otherwise well formed, so the limit is what refuses
// them.
TEST(TemplateParseTree, RefusesTooManyItemsAndPathPoints)
{
    QByteArray items;
    // 20001 items, one more than allowed. The comma goes before every item but the first, as JSON
    // permits no trailing one.
    for (int i = 0; i < 20001; ++i)
        items += QByteArray(i ? "," : "") + R"({"type": "path", "data": ["M", 0, 0]})";
    Parser many(kMetrics);
    EXPECT_FALSE(many.parse("{\"formatVersion\": 1, \"items\": [" + items + "]}"));
    EXPECT_TRUE(many.errorText().startsWith(QStringLiteral("error: more than 20000 items\n")));

    QByteArray data = "\"M\", 0, 0";
    // With the 2 numbers of the move, 250001 lines of 2 numbers make 500004, just over 500000.
    for (int i = 0; i < 250001; ++i)
        data += ", \"L\", 1, 1";
    Parser long_(kMetrics);
    EXPECT_FALSE(
        long_.parse(withItem(("{\"type\": \"path\", \"data\": [" + data + "]}").constData())));
    // Compares the start only, which leaves open what follows the message, such as the trail of
    // items.
    EXPECT_TRUE(
        long_.errorText().startsWith(QStringLiteral("error: more than 500000 path elements")));
}

// Guards the call stack: input nested this far must end in an error text, not in unbounded
// recursion.
TEST(TemplateParseTree, RefusesDeepGroupsAndExpressionsWithoutCrashing)
{
    QByteArray nested = kPath;
    // Wraps from the inside out, 40 groups around one path where 32 are allowed. The 1 by 1 bounds
    // are valid, so the bounds error cannot come first.
    for (int i = 0; i < 40; ++i)
        nested
            = R"({"type": "group", "boundingBox": {"x": 0, "y": 0, "width": 1, "height": 1}, "children": [)"
            + nested + "]}";
    Parser deep(kMetrics);
    EXPECT_FALSE(deep.parse(withItem(nested.constData())));
    EXPECT_TRUE(
        deep.errorText().startsWith(QStringLiteral("error: groups nested more than 32 deep\n")));

    // The brackets balance, so the expression would simply be 1 if depth did not matter.
    const QByteArray expression = QByteArray(100000, '(') + "1" + QByteArray(100000, ')');
    Parser brackets(kMetrics);
    EXPECT_FALSE(brackets.parse(withItem(
        ("{\"type\": \"path\", \"data\": [\"M\", 0, \"" + expression + "\"]}").constData())));
    // Searches inside the text, because expression errors quote the expression before the reason,
    // and here that quote can be very long.
    EXPECT_TRUE(brackets.errorText().contains(QStringLiteral("expression nested too deeply")));
}

// The constructor reports nothing; bad metrics show up when parse() is called. "{}" lacks a
// version and items, yet the metrics error is the one given, so the metrics are checked before the
// file.
TEST(TemplateParseTree, RefusesBadPageMetrics)
{
    Parser noDpi({QSizeF(10, 10), QRectF(), 0});
    EXPECT_FALSE(noDpi.parse("{}"));
    EXPECT_EQ(noDpi.errorText(),
              QStringLiteral("error: invalid 'physicalDpi' in metrics, must be positive\n"));
    // One bad side is enough: the width is 0, the height and the dpi are valid.
    Parser noSize({QSizeF(0, 10), QRectF(), 226});
    EXPECT_FALSE(noSize.parse("{}"));
    EXPECT_EQ(
        noSize.errorText(),
        QStringLiteral("error: invalid 'templateSize' in metrics, both width and height must be "
                       "a positive number\n"));
}

// Reads templates from the Qt resources, so those must be linked into the test program under
// ":/templates/".
TEST(TemplateParseTree, ReadsTheProjectsTemplates)
{
    ensureTextFontsLoaded();
    for (const char *name : {"P Checklist", "P Day planner", "P Dots small", "P Grid small",
                             "P Isometric", "P Lines small"}) {
        const QByteArray bytes = readTemplateFile(
            QStringLiteral(":/templates/%1.template").arg(QString::fromUtf8(name)));
        // An absent resource would otherwise look like a parser failure with "no input". This ends
        // the whole test, while the EXPECT on the parse lets the loop go on to the next name.
        ASSERT_FALSE(bytes.isEmpty()) << name;
        Parser parser(kMetrics);
        EXPECT_TRUE(parser.parse(bytes)) << name << ": " << parser.errorText().toStdString();
    }
    Parser lines(kMetrics);
    ASSERT_TRUE(
        lines.parse(readTemplateFile(QStringLiteral(":/templates/P Lines small.template"))));
    const auto &group = dynamic_cast<const Group &>(*lines.root()->children[0]);
    // A cell 1872 wide starting at -234 ends at 1638, so it sticks out by 234 on both sides of the
    // 1404 wide page.
    EXPECT_EQ(group.bounds, QRectF(-234, 0, 1872, 52));
    EXPECT_EQ(group.repeat.rows, Repeat::Down);
    const auto &line = dynamic_cast<const Path &>(*group.children[0]);
    // Element 0 is the starting move and element 1 the end of the first line, which reaches the
    // full width of the cell.
    EXPECT_EQ(line.path.elementAt(1).x, 1872);
}

} // namespace templateparsertests
