/*
 * Small checkbox lists are built from compact strings, and one operation of CheckboxHierarchy is
 * run on each: finding parents, propagating a toggle, recomputing one row or releasing children.
 * The fixture owns the rows and the hierarchy works on that same vector, so parents it changes are
 * read back from the rows. Changes of state are collected in a separate map keyed by position, and
 * the expected strings are compared with the rows after that map is laid over them.
 */
#include "scene/anchors/checkboxhierarchy.h"

#include <QString>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Rows written as "indent state" pairs, such as "0u 1c 2i": state u unchecked, c checked,
// i implicitly checked, p partially checked. Row k stands at position 10 k; a paragraph of
// another kind at a position in `separators` splits the list there.
struct ListFixture
{
    // The hierarchy is built while the vector is still empty and sees the rows pushed afterwards.
    // The lambda keeps the fixture's address, so the hierarchy of a copied fixture would go on
    // asking the first one.
    ListFixture(const std::string &rowsText, std::set<int> separatorPositions = {})
        : separators(std::move(separatorPositions)),
          hierarchy(rows, [this](int earlier, int later) {
              // Strictly between the two rows: a separator at 5 cuts rows 0 and 10 apart, but not
              // rows 10 and 20.
              const auto it = separators.upper_bound(earlier);
              return it != separators.end() && *it < later;
          })
    {
        // Each row takes two characters and a space, so an indent is a single digit; the last row
        // needs no space after it.
        for (std::size_t i = 0; i + 1 < rowsText.size(); i += 3) {
            CheckboxRow row;
            row.position = static_cast<int>(rows.size()) * 10;
            row.style = withState(
                scene::ParagraphStyle::checkboxUnchecked().withIndentLevel(rowsText[i] - '0'),
                rowsText[i + 1]);
            rows.push_back(row);
        }
        // A second pass, so that parentOf finds the whole list in place.
        for (std::size_t row = 0; row < rows.size(); ++row)
            rows[row].parentPosition = hierarchy.parentOf(row);
    }

    static scene::ParagraphStyle withState(const scene::ParagraphStyle &style, char state)
    {
        switch (state) {
        case 'c':
            return style.withChecked();
        case 'i':
            return style.withImplicitlyChecked();
        case 'p':
            return style.withPartiallyChecked();
        default:
            return style.withUnchecked();
        }
    }

    // The rows' states once the changes are applied.
    std::string states(const StyleChanges &changes) const
    {
        std::string out;
        for (const CheckboxRow &row : rows) {
            // An entry in the map wins over the style stored in the row; a row without one shows
            // its stored style.
            const auto it = changes.find(row.position);
            const scene::ParagraphStyle style = it == changes.end() ? row.style : it->second;
            out += style.isChecked()          ? 'c'
                : style.isImplicitlyChecked() ? 'i'
                : style.isPartiallyChecked()  ? 'p'
                                              : 'u';
        }
        return out;
    }

    // Parents are positions, not row numbers: row 2 reads as 20, and -1 stands for no parent.
    std::vector<int> parents() const
    {
        std::vector<int> out;
        for (const CheckboxRow &row : rows)
            out.push_back(row.parentPosition);
        return out;
    }

    // Members are initialized in this order, and the hierarchy is handed `rows`, so it has to come
    // after it.
    std::set<int> separators;
    std::vector<CheckboxRow> rows;
    CheckboxHierarchy hierarchy;
};

TEST(CheckboxHierarchyTest, ParentsFollowIndentsWithinOneList)
{
    struct Row
    {
        const char *name;
        std::string rows;
        std::set<int> separators;
        std::vector<int> parents;
    };
    // In the first case the last row, at indent 1, passes the rows at indents 2 and 1 and gets the
    // one at indent 0 as its parent.
    const std::vector<Row> table {
        {"nested and back", "0u 1u 2u 1u", {}, {-1, 0, 10, 0}},
        {"the first row has none even indented", "1u 2u", {}, {-1, 0}},
        {"indent 0 never has one", "0u 1u 0u 1u", {}, {-1, 0, -1, 20}},
        {"a separated predecessor cuts the list", "0u 1u", {5}, {-1, -1}},
        // Only the predecessor is tested: Z walks back past Y to X across the separator.
        {"only the predecessor is tested", "0u 2u 1u", {5}, {-1, -1, 0}},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(testing::Message() << row.name << ": " << row.rows);
        const ListFixture list(row.rows, row.separators);
        EXPECT_EQ(list.parents(), row.parents);
    }
}

TEST(CheckboxHierarchyTest, TogglesPropagateThroughTheList)
{
    struct Row
    {
        const char *name;
        std::string rows;
        std::size_t toggled;
        // The states after the toggle of that row and its propagation.
        std::string after;
    };
    // In the last case ticking row 3 leaves rows 2 and 3 both ticked, so row 1 turns implicit;
    // being the only child of row 0, it makes that one implicit too.
    const std::vector<Row> table {
        {"ticking a parent leaves a checked child's subtree alone", "0u 1u 2u 1c 2u", 0, "ciicu"},
        {"the last tick below an unchecked parent makes it implicit", "0u 1c 1u", 2, "icc"},
        {"an explicitly checked parent stays checked", "0c 1c 1u", 2, "ccc"},
        {"unticking under a checked top row makes it partial", "0c 1i 1i", 1, "pui"},
        {"a nested parent is propagated again, down to no tick", "0u 1c 2i 2i", 2, "uuuu"},
        {"unticking the only tick under a partial parent", "0p 1c 1u", 1, "uuu"},
        {"ticking the last open box of a nested list", "0u 1u 2c 2u", 3, "iicc"},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(testing::Message()
                     << row.name << ": " << row.rows << ", toggle row " << row.toggled);
        ListFixture list(row.rows);
        StyleChanges changes;
        const scene::ParagraphStyle &style = list.rows[row.toggled].style;
        // The toggle is entered in the map before propagation starts from it. An implicit row
        // counts as ticked here, so toggling it unticks it: row 1 of "0c 1i 1i" ends as u.
        changes.insert_or_assign(list.rows[row.toggled].position,
                                 style.isCheckboxChecked() ? style.withUnchecked()
                                                           : style.withChecked());
        list.hierarchy.propagate(row.toggled, changes, true);
        EXPECT_EQ(list.states(changes), row.after);
    }
}

TEST(CheckboxHierarchyTest, RecomputeDropsStatesWithoutReason)
{
    struct Row
    {
        const char *name;
        std::string rows;
        std::size_t recomputed;
        std::string after;
    };
    // The last row of "0c 1u 2i" keeps its state though its own parent is unchecked: a checked row
    // further up is reason enough.
    const std::vector<Row> table {
        {"implicit without a subtree or a checked ancestor", "0u 1i", 1, "uu"},
        {"implicit under a checked ancestor stays", "0c 1u 2i", 2, "cui"},
        {"partial without a subtree", "0p", 0, "u"},
        {"checked without a subtree stays", "0c", 0, "c"},
        {"all ticked below: implicit", "0u 1c 1i", 0, "ici"},
        {"some ticked below: partial", "0u 1c 1u", 0, "pcu"},
        {"a checked row is not made implicit", "0c 1c", 0, "cc"},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(testing::Message()
                     << row.name << ": " << row.rows << ", row " << row.recomputed);
        ListFixture list(row.rows);
        StyleChanges changes;
        list.hierarchy.recompute(row.recomputed, changes);
        EXPECT_EQ(list.states(changes), row.after);
    }
}

TEST(CheckboxHierarchyTest, ARemovedRowHandsOnlyItsDirectChildrenToItsParent)
{
    ListFixture list("0u 1u 1u 2u 1u");
    ASSERT_EQ(list.parents(), (std::vector<int> {-1, 0, 0, 20, 0}));
    // Only row 3 hangs on row 2, so its parent goes from 20 to 0. The released row itself stays in
    // the vector.
    list.hierarchy.releaseChildren(2);
    EXPECT_EQ(list.parents(), (std::vector<int> {-1, 0, 0, 0, 0}));

    ListFixture top("0u 1u 2u 1u");
    // The top row has no parent to hand on: the rows at 10 and 30 get -1, while the one at 20
    // keeps its parent 10.
    top.hierarchy.releaseChildren(0);
    EXPECT_EQ(top.parents(), (std::vector<int> {-1, -1, 10, -1}));
}

} // namespace
