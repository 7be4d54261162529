/*
 * Checks paragraph styles and the map that assigns them to paragraph ids. Styles are turned into
 * small legacy codes and back, with a flag that tells whether the code alone is enough to restore
 * the style. The map returns the default style for unknown keys, and its merge compares the
 * version stored with each style and reports the keys it changed.
 */
#include "crdt/paragraphformatting.h"

#include <gtest/gtest.h>

namespace {

using crdt::CheckState;
using crdt::Id;
using crdt::ListType;
using crdt::ParagraphFormatting;
using Style = crdt::ParagraphFormatting::StyleObject;
using crdt::TextProperties::FontSize;

TEST(ParagraphStyleTest, LegacyCodes)
{
    struct Row
    {
        const char *name;
        Style style;
        int code;
        bool codeAlone;
    };
    // Several styles share a code, and the flag marks the one the code stands for: code 3 means
    // Subheading2, so a plain Subheading gives 3 with the flag false. Bullets indented by 1 and by
    // 3 both give 5, which loses the depth, so neither is flagged.
    const std::vector<Row> rows = {
        {"default", Style {}, 0, true},
        {"paragraph", Style::text(FontSize::Paragraph), 1, true},
        {"title", Style::text(FontSize::Title), 2, true},
        {"subheading 2", Style::text(FontSize::Subheading2), 3, true},
        {"subheading", Style::text(FontSize::Subheading), 3, false},
        {"indented paragraph", Style::text(FontSize::Paragraph, 2), 1, false},
        {"bullet", Style::list(ListType::Bullet, 0), 4, true},
        {"bullet indent 1", Style::list(ListType::Bullet, 1), 5, false},
        {"bullet indent 3", Style::list(ListType::Bullet, 3), 5, false},
        {"checkbox", Style::list(ListType::Checkbox, 0), 6, true},
        {"checked", Style::list(ListType::Checkbox, 0, CheckState::Checked), 7, true},
        {"indented checkbox", Style::list(ListType::Checkbox, 1), 8, false},
        {"indented checked", Style::list(ListType::Checkbox, 1, CheckState::Checked), 9, false},
        {"partially checked", Style::list(ListType::Checkbox, 0, CheckState::PartiallyChecked), 6,
         false},
        {"implicitly checked", Style::list(ListType::Checkbox, 0, CheckState::ImplicitlyChecked), 6,
         false},
        {"numbered", Style::list(ListType::Numbered, 0), 10, true},
        {"numbered indent 1", Style::list(ListType::Numbered, 1), 11, false},
        {"image block", Style::imageBlock(), 12, true},
        {"unset", Style {0, 0, std::nullopt}, 0, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(crdt::styleCode(row.style), row.code);
        EXPECT_EQ(crdt::styleFlag(row.style), row.codeAlone);
        // A record that its code stands for comes back from the code unchanged.
        if (row.codeAlone && row.style.baseStyle != 0) {
            // Base style 0 is kept out of this check, as the default and the unset row share code
            // 0 and the code can give back just one value.
            EXPECT_EQ(crdt::styleFromCode(static_cast<std::uint8_t>(row.code)), row.style);
        }
    }
    // 12 is the highest code in the table. The first one above it and the largest byte both fall
    // back to the default style.
    EXPECT_EQ(crdt::styleFromCode(13), Style {});
    EXPECT_EQ(crdt::styleFromCode(255), Style {});
}

TEST(ParagraphStyleTest, TrailingBytesTakePartInEquality)
{
    Style a = Style::text(FontSize::Title);
    Style b = a;
    b.trailing = std::vector<std::uint8_t> {};
    // An absent list of trailing bytes differs from one that is present but empty.
    EXPECT_FALSE(a == b);
    a.trailing = std::vector<std::uint8_t> {};
    EXPECT_EQ(a, b);
    b.trailing->push_back(1);
    EXPECT_FALSE(a == b);
    // The copy owns its bytes: b grows to two afterwards while copy keeps one.
    const Style copy = b;
    b.trailing->push_back(2);
    EXPECT_EQ(copy.trailing->size(), 1u);
}

TEST(ParagraphFormattingTest, AbsentKeysGiveTheDefault)
{
    ParagraphFormatting formatting;
    // Asking for or taking an unknown key must not create an entry, which the check for empty
    // entries() confirms.
    EXPECT_EQ(formatting.styleOf(Id(1, 5)), Style {});
    EXPECT_EQ(formatting.take(Id(1, 5)), Style {});
    EXPECT_TRUE(formatting.entries().empty());
    // set() hands back the style it replaces, here the default because the key is new, and the
    // image block on the next call.
    EXPECT_EQ(formatting.set(Id(1, 5), Style::imageBlock(), Id(1, 9)), Style {});
    EXPECT_EQ(formatting.set(Id(1, 5), Style::text(FontSize::Title), Id(1, 10)),
              Style::imageBlock());
    EXPECT_EQ(formatting.take(Id(1, 5)), Style::text(FontSize::Title));
    EXPECT_FALSE(formatting.contains(Id(1, 5)));
}

TEST(ParagraphFormattingTest, MergeTakesNewerVersions)
{
    crdt::UuidIndexMap authors;
    const auto small
        = authors.indexOf(crdt::Uuid::fromString("10000000-0000-4000-8000-000000000000"));
    const auto large
        = authors.indexOf(crdt::Uuid::fromString("f0000000-0000-4000-8000-000000000000"));
    const Style title = Style::text(FontSize::Title);
    const Style bullet = Style::list(ListType::Bullet);
    struct Row
    {
        const char *name;
        std::optional<ParagraphFormatting::Entry> ours;
        ParagraphFormatting::Entry theirs;
        bool taken;
    };
    // The higher counter wins, whoever wrote it. On equal counters the smaller UUID wins, so a
    // bullet from small at 4 replaces a title from large at 4. With identical versions but
    // different styles the incoming one is taken, while an identical entry is not reported as a
    // change.
    const std::vector<Row> rows = {
        {"same version and style",
         ParagraphFormatting::Entry {title, Id(small, 4)},
         {title, Id(small, 4)},
         false},
        {"only theirs", std::nullopt, {title, Id(small, 4)}, true},
        {"older counter",
         ParagraphFormatting::Entry {title, Id(small, 5)},
         {bullet, Id(large, 4)},
         false},
        {"newer counter",
         ParagraphFormatting::Entry {title, Id(large, 4)},
         {bullet, Id(small, 5)},
         true},
        {"equal counters, smaller author wins",
         ParagraphFormatting::Entry {title, Id(large, 4)},
         {bullet, Id(small, 4)},
         true},
        {"equal counters, larger author loses",
         ParagraphFormatting::Entry {title, Id(small, 4)},
         {bullet, Id(large, 4)},
         false},
        {"same version, other style",
         ParagraphFormatting::Entry {title, Id(small, 4)},
         {bullet, Id(small, 4)},
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ParagraphFormatting ours;
        ParagraphFormatting theirs;
        const Id key(small, 1);
        // Without an entry of ours the key stays absent, so the merge has to add it.
        if (row.ours)
            ours.set(key, row.ours->style, row.ours->version);
        theirs.set(key, row.theirs.style, row.theirs.version);
        // This key exists on our side alone. The merge must neither drop it nor list it among the
        // changes.
        ours.set(Id(small, 2), bullet, Id(small, 3));
        const std::vector<Id> changed = ours.merge(theirs, authors);
        EXPECT_EQ(changed, row.taken ? std::vector<Id> {key} : std::vector<Id> {});
        // The style of ours is read only when nothing was taken, so a row without an entry of ours
        // must have taken set to true.
        EXPECT_EQ(ours.styleOf(key), row.taken ? row.theirs.style : row.ours->style);
        EXPECT_EQ(ours.styleOf(Id(small, 2)), bullet);
    }
}

} // namespace
