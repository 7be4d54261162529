/*
 * Pins how a ParagraphStyle wraps a stored text record, made of a kind, packed property bits and
 * optional trailing bytes. Styles enter either through a Type or through fromTextProperties, and
 * are then read back by type(), the predicates and the indent and check operations. Nearly every
 * test runs a table of rows with the expected results spelled out, and names the row in the
 * failure trace. Type is coarser than the record, so several tests compare whole records where
 * type() alone would hide a difference. The last test fixes what the meta-object shows to QML.
 */
#include "scene/text/paragraphstyle.h"

#include <QMetaMethod>
#include <QMetaObject>

#include <gtest/gtest.h>

namespace {

using scene::ParagraphStyle;
using Type = ParagraphStyle::Type;
using StyleObject = ParagraphStyle::StyleObject;
using crdt::CheckState;
using crdt::ListType;
using crdt::TextProperties::FontSize;

// Added to failure messages so that a mismatch shows the record in numbers, the properties in hex.
// Trailing bytes are left out, so two styles that differ just in those print the same text.
std::string describeParagraphStyle(const ParagraphStyle &style)
{
    const StyleObject &value = style.textProperties();
    return "kind " + std::to_string(value.baseStyle) + " properties 0x"
        + QString::number(value.styleProperties, 16).toStdString();
}

TEST(SceneParagraphStyleTest, TypesBuildTheirRecordsAndReportTheirType)
{
    // The reported type has its own column because building from a type and asking for it back is
    // not always a round trip: the larger subheading and the numbers outside the enumeration come
    // back as something else.
    struct Row
    {
        Type type;
        StyleObject value;
        Type reported;
    };
    const std::vector<Row> rows = {
        {Type::Title, StyleObject::text(FontSize::Title), Type::Title},
        {Type::Subheading2, StyleObject::text(FontSize::Subheading2), Type::Subheading2},
        {Type::Paragraph, StyleObject::text(FontSize::Paragraph), Type::Paragraph},
        {Type::Bulletpoint, StyleObject::list(ListType::Bullet, 0), Type::Bulletpoint},
        {Type::BulletpointIndented, StyleObject::list(ListType::Bullet, 1),
         Type::BulletpointIndented},
        {Type::CheckboxUnchecked, StyleObject::list(ListType::Checkbox, 0),
         Type::CheckboxUnchecked},
        {Type::CheckboxChecked, StyleObject::list(ListType::Checkbox, 0, CheckState::Checked),
         Type::CheckboxChecked},
        {Type::CheckboxUncheckedIndented, StyleObject::list(ListType::Checkbox, 1),
         Type::CheckboxUncheckedIndented},
        {Type::CheckboxCheckedIndented,
         StyleObject::list(ListType::Checkbox, 1, CheckState::Checked),
         Type::CheckboxCheckedIndented},
        {Type::NumberedList, StyleObject::list(ListType::Numbered, 0), Type::NumberedList},
        {Type::NumberedListIndented, StyleObject::list(ListType::Numbered, 1),
         Type::NumberedListIndented},
        {Type::ImageBlock, StyleObject::imageBlock(), Type::ImageBlock},
        // The larger subheading reports the smaller one's type.
        {Type::Subheading, StyleObject::text(FontSize::Subheading), Type::Subheading2},
        {static_cast<Type>(13), StyleObject {1, 0, std::nullopt}, Type::Paragraph},
        {static_cast<Type>(-1), StyleObject {1, 0, std::nullopt}, Type::Paragraph},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(static_cast<int>(row.type));
        const ParagraphStyle style(row.type);
        EXPECT_EQ(style.textProperties(), row.value) << describeParagraphStyle(style);
        EXPECT_EQ(style.type(), row.reported);
    }
    // type() reports Paragraph for the kind 1 record as well, so isNone() is what tells such a
    // style from a plain paragraph.
    EXPECT_TRUE(ParagraphStyle(static_cast<Type>(13)).isNone());
    // A default-constructed style is a real plain paragraph, not the empty style that an
    // out-of-range type gives.
    EXPECT_EQ(ParagraphStyle(), ParagraphStyle::paragraph());
}

// Records can hold more than Type can name, and type() then falls back to the nearest name.
// Partial and implicit checks read as unchecked, indent 2 reads as the indented variant, an
// unknown list kind as a bullet, and an unknown font size or kind as a paragraph. Writing a style
// back from its type would therefore lose data.
TEST(SceneParagraphStyleTest, TypeOfRecordsNoTypeNames)
{
    struct Row
    {
        const char *name;
        StyleObject value;
        Type reported;
    };
    const std::vector<Row> rows = {
        {"partially checked",
         StyleObject::list(ListType::Checkbox, 0, CheckState::PartiallyChecked),
         Type::CheckboxUnchecked},
        {"implicitly checked indented",
         StyleObject::list(ListType::Checkbox, 2, CheckState::ImplicitlyChecked),
         Type::CheckboxUncheckedIndented},
        {"checked at indent 2", StyleObject::list(ListType::Checkbox, 2, CheckState::Checked),
         Type::CheckboxCheckedIndented},
        {"unknown list kind", StyleObject {3, 0x70, std::nullopt}, Type::Bulletpoint},
        {"unknown font size", StyleObject {2, 0x09, std::nullopt}, Type::Paragraph},
        {"unknown kind", StyleObject {9, 0, std::nullopt}, Type::Paragraph},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ParagraphStyle::fromTextProperties(row.value).type(), row.reported);
    }
}

TEST(SceneParagraphStyleTest, FromTextPropertiesKeepsEverythingButTheEmptyKinds)
{
    // Kinds 0 and 1 are replaced by the plain paragraph on reading, so a style read from a record
    // of these kinds is not isNone(). The properties 0x55 are non-zero to show that they are
    // dropped along with the kind.
    for (std::uint8_t kind : {std::uint8_t(0), std::uint8_t(1)}) {
        SCOPED_TRACE(int(kind));
        const ParagraphStyle style = ParagraphStyle::fromTextProperties({kind, 0x55, std::nullopt});
        EXPECT_EQ(style, ParagraphStyle::paragraph());
        EXPECT_FALSE(style.isNone());
    }
    // For other kinds the record comes back whole, with indent 2, which no Type names, and the
    // trailing bytes.
    StyleObject value = StyleObject::list(ListType::Numbered, 2);
    value.trailing = std::vector<std::uint8_t> {1, 2, 3};
    EXPECT_EQ(ParagraphStyle::fromTextProperties(value).textProperties(), value);
    // Unknown bytes take part in equality, so a style read with them is not the plain one.
    StyleObject title = StyleObject::text(FontSize::Title);
    // An optional that holds an empty vector differs from one that holds nothing, so even zero
    // trailing bytes make the title unequal to the built one.
    title.trailing = std::vector<std::uint8_t> {};
    EXPECT_NE(ParagraphStyle::fromTextProperties(title), ParagraphStyle::title());
}

TEST(SceneParagraphStyleTest, Predicates)
{
    // One bit for each boolean predicate. A row lists the predicates expected to be true, and the
    // loop expects false from those left out, so a row also catches a predicate that answers yes
    // too often.
    enum Flag : unsigned {
        None = 1 << 0,
        Text = 1 << 1,
        Image = 1 << 2,
        Checkbox = 1 << 3,
        Bullet = 1 << 4,
        Numbered = 1 << 5,
        List = 1 << 6,
        Indentable = 1 << 7,
        // Set for list items even at indent 0, because their marker already takes up one visual
        // level. A text paragraph gets it from indent 1 on.
        VisuallyIndented = 1 << 8,
        Checked = 1 << 9,
        // Wider than Checked: it covers the checked and the implicitly checked state, while
        // Checked covers just the first. A partial check sets neither of them.
        CheckboxChecked = 1 << 10,
        Partially = 1 << 11,
        Implicitly = 1 << 12,
        Unchecked = 1 << 13,
    };
    struct Row
    {
        const char *name;
        ParagraphStyle style;
        unsigned flags;
        int indent;
        // For list items this is the stored indent plus one, so a numbered item at 2 is drawn at
        // 3. For text it equals the stored indent.
        int visualIndent;
        // List items stop at 2 and text at 3, so both end at visual level 3. The image block and
        // the empty style also answer 3 though they are not indentable, so this value does not
        // tell whether a style can be indented.
        int maxIndent;
    };
    // Reads the record as a stored one would be read. The first row has to use an out-of-range
    // type instead, since reading a kind 1 record would turn it into a plain paragraph.
    const auto of
        = [](const StyleObject &value) { return ParagraphStyle::fromTextProperties(value); };
    const std::vector<Row> rows = {
        {"none", ParagraphStyle(static_cast<Type>(99)), None, 0, 0, 3},
        {"paragraph", of(StyleObject::text(FontSize::Paragraph)), Text | Indentable, 0, 0, 3},
        {"indented paragraph", of(StyleObject::text(FontSize::Paragraph, 2)),
         Text | Indentable | VisuallyIndented, 2, 2, 3},
        {"image block", of(StyleObject::imageBlock()), Image, 0, 0, 3},
        {"bullet", of(StyleObject::list(ListType::Bullet)),
         Bullet | List | Indentable | VisuallyIndented, 0, 1, 2},
        {"numbered at 2", of(StyleObject::list(ListType::Numbered, 2)),
         Numbered | List | Indentable | VisuallyIndented, 2, 3, 2},
        {"unchecked", of(StyleObject::list(ListType::Checkbox, 1)),
         Checkbox | List | Indentable | VisuallyIndented | Unchecked, 1, 2, 2},
        {"checked", of(StyleObject::list(ListType::Checkbox, 0, CheckState::Checked)),
         Checkbox | List | Indentable | VisuallyIndented | Checked | CheckboxChecked, 0, 1, 2},
        {"partially checked",
         of(StyleObject::list(ListType::Checkbox, 0, CheckState::PartiallyChecked)),
         Checkbox | List | Indentable | VisuallyIndented | Partially, 0, 1, 2},
        {"implicitly checked",
         of(StyleObject::list(ListType::Checkbox, 0, CheckState::ImplicitlyChecked)),
         Checkbox | List | Indentable | VisuallyIndented | CheckboxChecked | Implicitly, 0, 1, 2},
        // A check state outside a checkbox means nothing.
        {"bullet with check bits", of(StyleObject::list(ListType::Bullet, 0, CheckState::Checked)),
         Bullet | List | Indentable | VisuallyIndented, 0, 1, 2},
        // A list record of an unknown list kind is no list item; its indent is read where a
        // text paragraph keeps it.
        {"unknown list kind", of(StyleObject {3, 0x172, std::nullopt}), 0, 1, 1, 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ParagraphStyle &s = row.style;
        // A row with flags 0 expects false from all the predicates, as for the unknown list kind.
        const auto has = [&](unsigned flag) { return (row.flags & flag) != 0; };
        EXPECT_EQ(s.isNone(), has(None));
        EXPECT_EQ(s.isText(), has(Text));
        EXPECT_EQ(s.isImageBlock(), has(Image));
        EXPECT_EQ(s.isCheckbox(), has(Checkbox));
        EXPECT_EQ(s.isBulletpoint(), has(Bullet));
        EXPECT_EQ(s.isNumberedList(), has(Numbered));
        EXPECT_EQ(s.isListItem(), has(List));
        EXPECT_EQ(s.isIndentable(), has(Indentable));
        EXPECT_EQ(s.isVisuallyIndented(), has(VisuallyIndented));
        EXPECT_EQ(s.isChecked(), has(Checked));
        EXPECT_EQ(s.isCheckboxChecked(), has(CheckboxChecked));
        EXPECT_EQ(s.isPartiallyChecked(), has(Partially));
        EXPECT_EQ(s.isImplicitlyChecked(), has(Implicitly));
        EXPECT_EQ(s.isUnchecked(), has(Unchecked));
        EXPECT_EQ(s.indentLevel(), row.indent);
        EXPECT_EQ(s.visualIndentLevel(), row.visualIndent);
        EXPECT_EQ(s.maxIndentLevel(), row.maxIndent);
    }
}

// A style button lights up for a family of styles, not for one record. Lists match by list kind,
// whatever their indent or check state, and a paragraph matches at an indent too. Text must have
// the button's exact font size, so the two subheadings stay apart here although type() reports
// both as Subheading2.
TEST(SceneParagraphStyleTest, MatchesButtonStyle)
{
    struct Row
    {
        const char *name;
        ParagraphStyle style;
        // The type the button stands for. The checkbox button is represented by the unchecked,
        // unindented type.
        Type button;
        bool matches;
    };
    const std::vector<Row> rows = {
        {"subheading, subheading button", ParagraphStyle::subheading(), Type::Subheading, true},
        {"subheading, subheading 2 button", ParagraphStyle::subheading(), Type::Subheading2, false},
        {"subheading 2, subheading 2 button", ParagraphStyle::subheading2(), Type::Subheading2,
         true},
        {"subheading 2, subheading button", ParagraphStyle::subheading2(), Type::Subheading, false},
        {"indented checked checkbox, checkbox button", ParagraphStyle::checkboxCheckedIndented(),
         Type::CheckboxUnchecked, true},
        {"numbered at 2, numbered button", ParagraphStyle::numberedList().withIndentLevel(2),
         Type::NumberedList, true},
        {"numbered, bullet button", ParagraphStyle::numberedList(), Type::Bulletpoint, false},
        {"title, subheading button", ParagraphStyle::title(), Type::Subheading, false},
        {"title, paragraph button", ParagraphStyle::title(), Type::Paragraph, false},
        {"indented paragraph, paragraph button", ParagraphStyle::paragraph().withIndentLevel(1),
         Type::Paragraph, true},
        {"image block, image block button", ParagraphStyle::imageBlock(), Type::ImageBlock, true},
        {"image block, paragraph button", ParagraphStyle::imageBlock(), Type::Paragraph, false},
        {"bullet, paragraph button", ParagraphStyle::bulletpoint(), Type::Paragraph, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.style.matchesButtonStyle(row.button), row.matches);
    }
}

// Compares the three ways to move an indent. indented() stops at the maximum, unindented() goes
// down one level and turns a style already at 0 into a plain paragraph, and cycledIndent() goes up
// one level and wraps from the maximum to 0. Styles that are not indentable come back unchanged
// from all three.
TEST(SceneParagraphStyleTest, IndentOperations)
{
    struct Row
    {
        const char *name;
        ParagraphStyle style;
        ParagraphStyle indented;
        ParagraphStyle unindented;
        ParagraphStyle cycled;
    };
    const auto bullet
        = [](int level) { return ParagraphStyle::bulletpoint().withIndentLevel(level); };
    const auto body = [](int level) { return ParagraphStyle::paragraph().withIndentLevel(level); };
    const ParagraphStyle title = ParagraphStyle::title();
    const ParagraphStyle image = ParagraphStyle::imageBlock();
    const ParagraphStyle none(static_cast<Type>(99));
    // A bullet at its maximum of 2 gives 2, 1 and 0 for the three operations, and a paragraph at
    // its maximum of 3 gives 3, 2 and 0. Unindenting a title at 0 also loses its font size, since
    // the result is a plain paragraph.
    const std::vector<Row> rows = {
        {"bullet at 0", bullet(0), bullet(1), ParagraphStyle::paragraph(), bullet(1)},
        {"bullet at 2", bullet(2), bullet(2), bullet(1), bullet(0)},
        {"paragraph at 3", body(3), body(3), body(2), body(0)},
        {"title at 0", title, title.withIndentLevel(1), ParagraphStyle::paragraph(),
         title.withIndentLevel(1)},
        {"image block", image, image, image, image},
        {"no style", none, none, none, none},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.style.indented(), row.indented)
            << describeParagraphStyle(row.style.indented());
        EXPECT_EQ(row.style.unindented(), row.unindented)
            << describeParagraphStyle(row.style.unindented());
        EXPECT_EQ(row.style.cycledIndent(), row.cycled)
            << describeParagraphStyle(row.style.cycledIndent());
    }
}

TEST(SceneParagraphStyleTest, SetIndentLevelClampsAndKeepsTheOtherFields)
{
    ParagraphStyle checked = ParagraphStyle::checkboxChecked();
    // Taken before the call because the setter changes the style in place and returns the
    // properties it had before.
    const std::uint32_t before = checked.textProperties().styleProperties;
    EXPECT_EQ(checked.setIndentLevel(7), before);
    // 7 is clamped to 2, the maximum for a list item, and the check state next to the indent in
    // the same properties survives.
    EXPECT_EQ(checked.indentLevel(), 2);
    EXPECT_TRUE(checked.isChecked());
    EXPECT_TRUE(checked.isCheckbox());

    ParagraphStyle subheading = ParagraphStyle::subheading();
    // A negative level is clamped to 0, so the style stays equal to an untouched subheading.
    subheading.setIndentLevel(-4);
    EXPECT_EQ(subheading, ParagraphStyle::subheading());
    subheading.setIndentLevel(20);
    // 20 is clamped to 3, the limit for text, and the font size is kept.
    EXPECT_EQ(subheading.indentLevel(), 3);
    EXPECT_EQ(subheading.fontSize(), FontSize::Subheading);
}

TEST(SceneParagraphStyleTest, CheckStates)
{
    struct Row
    {
        const char *name;
        ParagraphStyle style;
        ParagraphStyle toggled;
    };
    // Starts at indent 1 so that a toggle that reset the indent would fail the comparisons.
    const ParagraphStyle box = ParagraphStyle::checkboxUnchecked().withIndentLevel(1);
    // Toggling follows isCheckboxChecked(): checked and implicitly checked become unchecked, while
    // unchecked and partially checked become checked. A style that is no checkbox is returned as
    // it was.
    const std::vector<Row> rows = {
        {"unchecked", box, box.withChecked()},
        {"checked", box.withChecked(), box},
        {"partially checked", box.withPartiallyChecked(), box.withChecked()},
        {"implicitly checked", box.withImplicitlyChecked(), box},
        {"bullet", ParagraphStyle::bulletpoint(), ParagraphStyle::bulletpoint()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.style.toggledCheckbox(), row.toggled)
            << describeParagraphStyle(row.style.toggledCheckbox());
    }
    // The state change at indent 1 gives the same record as the ready-made indented style, and
    // undoing it leaves no bits behind.
    EXPECT_EQ(box.withChecked(), ParagraphStyle::checkboxCheckedIndented());
    EXPECT_EQ(box.withChecked().withUnchecked(), box);
}

// Only the list kind is compared. A text paragraph does not even match itself, so this cannot
// stand in for equality.
TEST(SceneParagraphStyleTest, SameListTypeIgnoresIndentAndCheckState)
{
    EXPECT_TRUE(ParagraphStyle::checkboxChecked().isSameListType(
        ParagraphStyle::checkboxUncheckedIndented()));
    EXPECT_TRUE(
        ParagraphStyle::numberedListIndented().isSameListType(ParagraphStyle::numberedList()));
    EXPECT_FALSE(ParagraphStyle::bulletpoint().isSameListType(ParagraphStyle::numberedList()));
    // Text paragraphs are never of a list type, whatever their low bits hold.
    EXPECT_FALSE(ParagraphStyle::paragraph().isSameListType(ParagraphStyle::paragraph()));
    EXPECT_FALSE(ParagraphStyle::paragraph().isSameListType(ParagraphStyle::bulletpoint()));
}

TEST(SceneParagraphStyleTest, QmlSeesTheInvokablesInOrder)
{
    const QMetaObject &meta = ParagraphStyle::staticMetaObject;
    // The names a QML caller can use, in declaration order. Operations that return a changed
    // style, such as indented() and toggledCheckbox(), are not among them. Adding, removing or
    // moving an invokable means changing this list too.
    const QStringList expected = {
        "isNone",
        "isText",
        "isImageBlock",
        "isCheckbox",
        "isBulletpoint",
        "isNumberedList",
        "isListItem",
        "isIndentable",
        "isVisuallyIndented",
        "matchesButtonStyle",
        "indentLevel",
        "visualIndentLevel",
        "maxIndentLevel",
        "isChecked",
        "isCheckboxChecked",
        "isPartiallyChecked",
        "isImplicitlyChecked",
        "isUnchecked",
        "fontSize",
    };
    QStringList names;
    // Starting at the method offset leaves out anything inherited from a base meta-object.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        names << QString::fromLatin1(meta.method(i).name());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(meta.propertyCount() - meta.propertyOffset(), 0);
    const QMetaEnum type = meta.enumerator(meta.indexOfEnumerator("Type"));
    // An unknown enumerator name gives index -1 and an invalid QMetaEnum, so the test stops here
    // before looking up keys.
    ASSERT_TRUE(type.isValid());
    // Fixes the numbers at both ends of the enumeration, which would shift if an enumerator were
    // inserted in front. Subheading is 12, after the others, and not next to Title.
    EXPECT_STREQ(type.valueToKey(12), "Subheading");
    EXPECT_STREQ(type.valueToKey(0), "Title");
}

} // namespace
