#pragma once

// The lists that checkbox paragraphs form: a checkbox with a deeper indent belongs to the
// nearest earlier one with a smaller indent, unless a paragraph of another kind stands
// between them. Ticking a box ticks the boxes below it implicitly, a box whose boxes below
// are all ticked counts as implicitly checked and one with only some of them ticked as
// partially checked.
//
// The hierarchy never touches the text: it reads the checkbox table and a set of style
// changes not applied yet, adds to that set, and writes only the rows' parent links.

#include "scene/text/paragraphstyle.h"

#include <QRectF>

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <vector>

// Paragraph start position to its new style.
using StyleChanges = std::unordered_map<int, scene::ParagraphStyle>;

struct CheckboxRow
{
    // Of the paragraph's first character.
    int position = 0;
    // The parent row's position, -1 for none.
    int parentPosition = -1;
    // The square in scene coordinates.
    QRectF box;
    // As the manager last saw it; always a checkbox style.
    scene::ParagraphStyle style;
};

class CheckboxHierarchy
{
public:
    using Row = std::size_t;
    // Whether the paragraphs at an earlier and a later position belong to different lists.
    using Separated = std::function<bool(int earlier, int later)>;

    // rows is sorted by position, without two rows at one position; it must outlive this.
    CheckboxHierarchy(std::vector<CheckboxRow> &rows, Separated separated)
        : m_rows(rows), m_separated(std::move(separated))
    { }

    int parentOf(Row row) const;
    // The first row at or after position; the end (the row count) for -1.
    Row find(int position) const;
    // The row exactly at position, the row count when there is none.
    Row rowAt(int position) const;
    scene::ParagraphStyle computeState(Row row, const StyleChanges &changes) const;
    void setState(Row row, const scene::ParagraphStyle &style, StyleChanges &changes) const;
    void recompute(Row row, StyleChanges &changes) const;
    void recomputeAt(int position, StyleChanges &changes) const;
    void propagate(Row row, StyleChanges &changes, bool upward) const;
    void propagateAt(int position, StyleChanges &changes, bool upward) const;
    // The row's style already holds its new indent.
    void indentChanged(Row row, int oldIndent, StyleChanges &changes);
    void adoptFollowing(Row row, int formerParent);
    // Before the row leaves the table: its children go to its parent.
    void releaseChildren(Row row);

private:
    scene::ParagraphStyle effective(Row row, const StyleChanges &changes) const;
    int indent(Row row) const { return m_rows[row].style.indentLevel(); }
    // The rows after row with a parent and a deeper indent, up to the first that is not.
    Row subtreeEnd(Row row) const;

    std::vector<CheckboxRow> &m_rows;
    Separated m_separated;
};
