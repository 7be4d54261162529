/*
 * Keeps the ticks of nested checkbox rows consistent when a tick or an indent changes. Rows are
 * sorted by text position and linked by the position of their parent, with -1 for none. New styles
 * are gathered in a StyleChanges map that is read before the rows, so each step sees the results
 * of earlier ones, while parent links are changed in place. A change goes down to the children
 * first and then up through the parents, whose state is computed from the rows below them.
 */
#include "scene/anchors/checkboxhierarchy.h"

#include <algorithm>

scene::ParagraphStyle CheckboxHierarchy::effective(Row row, const StyleChanges &changes) const
{
    const auto it = changes.find(m_rows[row].position);
    return it == changes.end() ? m_rows[row].style : it->second;
}

// Gives the index one past the last descendant, so a row without children yields row + 1. With
// indents 0, 1, 2, 1, 0 and links to match, row 0 ends at 4 and row 1 at 3.
CheckboxHierarchy::Row CheckboxHierarchy::subtreeEnd(Row row) const
{
    Row end = row + 1;
    while (end < m_rows.size() && m_rows[end].parentPosition != -1 && indent(end) > indent(row))
        ++end;
    return end;
}

int CheckboxHierarchy::parentOf(Row row) const
{
    if (indent(row) == 0 || row == 0)
        return -1;
    // Only the row's predecessor is tested for a separation; the walk back is not.
    if (m_separated(m_rows[row - 1].position, m_rows[row].position))
        return -1;
    // The nearest earlier row with a smaller indent is the parent. With indents 0, 1, 2, 1, the
    // last row skips the 2 and the 1 and finds row 0.
    for (Row k = row; k-- > 0;) {
        if (indent(k) < indent(row))
            return m_rows[k].position;
    }
    return -1;
}

CheckboxHierarchy::Row CheckboxHierarchy::find(int position) const
{
    // Without this test the search would take -1 for a place before the first row and return row
    // 0.
    if (position == -1)
        return m_rows.size();
    return static_cast<Row>(
        std::lower_bound(m_rows.begin(), m_rows.end(), position,
                         [](const CheckboxRow &row, int p) { return row.position < p; })
        - m_rows.begin());
}

// Unlike find(), which also accepts the next later row, this needs an exact match and otherwise
// gives the row count.
CheckboxHierarchy::Row CheckboxHierarchy::rowAt(int position) const
{
    const Row row = find(position);
    return row < m_rows.size() && m_rows[row].position == position ? row : m_rows.size();
}

scene::ParagraphStyle CheckboxHierarchy::computeState(Row row, const StyleChanges &changes) const
{
    const scene::ParagraphStyle style = effective(row, changes);
    const Row end = subtreeEnd(row);
    if (end > row + 1) {
        // All descendants count, not just direct children. Of three, three ticked give an implicit
        // tick, one ticked or partial gives a partial mark, and none gives unchecked.
        const auto n = static_cast<int>(end - row - 1);
        int ticked = 0;
        int partial = 0;
        for (Row k = row + 1; k < end; ++k) {
            const scene::ParagraphStyle child = effective(k, changes);
            if (child.isCheckboxChecked())
                ++ticked;
            else if (child.isPartiallyChecked())
                ++partial;
        }
        if (ticked == n)
            return style.withImplicitlyChecked();
        if (ticked > 0 || partial > 0)
            return style.withPartiallyChecked();
        return style.withUnchecked();
    }
    // A partial mark has no meaning without rows below, so it is cleared once the last child has
    // gone.
    if (style.isPartiallyChecked())
        return style.withUnchecked();
    if (!style.isImplicitlyChecked())
        return style;
    // Implicitly checked only while some ancestor is checked.
    for (int parent = m_rows[row].parentPosition; parent != -1;) {
        const Row up = rowAt(parent);
        if (up == m_rows.size())
            break;
        if (effective(up, changes).isChecked())
            return style;
        parent = m_rows[up].parentPosition;
    }
    return style.withUnchecked();
}

void CheckboxHierarchy::setState(Row row, const scene::ParagraphStyle &style,
                                 StyleChanges &changes) const
{
    const scene::ParagraphStyle current = effective(row, changes);
    // An explicit tick is never replaced by an implicit one.
    if (current.isChecked() && style.isImplicitlyChecked())
        return;
    // An entry is written only when the style differs from the effective one. An entry stays in
    // the map even if a later step sets the style back to what the row had.
    if (!(style == current))
        changes.insert_or_assign(m_rows[row].position, style);
}

void CheckboxHierarchy::recompute(Row row, StyleChanges &changes) const
{
    setState(row, computeState(row, changes), changes);
}

void CheckboxHierarchy::recomputeAt(int position, StyleChanges &changes) const
{
    if (position == -1)
        return;
    const Row row = rowAt(position);
    if (row < m_rows.size())
        recompute(row, changes);
}

void CheckboxHierarchy::propagate(Row row, StyleChanges &changes, bool upward) const
{
    const scene::ParagraphStyle style = effective(row, changes);
    const Row end = subtreeEnd(row);
    const int position = m_rows[row].position;
    // Direct children get an implicit tick and hand it on by recursion. A child with an explicit
    // tick is skipped together with its subtree.
    if (style.isCheckboxChecked()) {
        for (Row child = row + 1; child < end; ++child) {
            if (m_rows[child].parentPosition != position)
                continue;
            const scene::ParagraphStyle current = effective(child, changes);
            if (current.isChecked())
                continue;
            setState(child, current.withImplicitlyChecked(), changes);
            propagate(child, changes, false);
        }
    } else {
        bool childChanged = false;
        for (Row child = row + 1; child < end; ++child) {
            if (m_rows[child].parentPosition != position)
                continue;
            const scene::ParagraphStyle current = effective(child, changes);
            // Only ticks that came from above are taken back. With one explicit and one implicit
            // child, the implicit one is cleared and the row ends up partial, with 1 of 2 ticked.
            if (!current.isImplicitlyChecked())
                continue;
            setState(child, current.withUnchecked(), changes);
            propagate(child, changes, false);
            // Explicit ticks further down survive the pass, so the child's own state has to be
            // derived again from them.
            recompute(child, changes);
            childChanged = true;
        }
        if (childChanged || style.isPartiallyChecked())
            recompute(row, changes);
    }
    if (!upward || m_rows[row].parentPosition == -1)
        return;
    const Row parent = rowAt(m_rows[row].parentPosition);
    if (parent == m_rows.size())
        return;
    const scene::ParagraphStyle state = computeState(parent, changes);
    // The walk up ends at the first parent whose state does not change, since nothing above it can
    // be affected through it.
    if (state == effective(parent, changes))
        return;
    setState(parent, state, changes);
    if (m_rows[parent].parentPosition != -1)
        propagate(parent, changes, true);
}

void CheckboxHierarchy::propagateAt(int position, StyleChanges &changes, bool upward) const
{
    if (position == -1)
        return;
    const Row row = rowAt(position);
    if (row < m_rows.size())
        propagate(row, changes, upward);
}

// The row must already carry its new indent, as only the old one is passed in.
void CheckboxHierarchy::indentChanged(Row row, int oldIndent, StyleChanges &changes)
{
    const int newIndent = indent(row);
    const int formerParent = m_rows[row].parentPosition;
    int parent = -1;
    if (newIndent == 0 || row == 0) {
        parent = -1;
    } else if (newIndent < oldIndent) {
        const Row up = rowAt(formerParent);
        // Moving out keeps the former parent if that is still shallower, otherwise the row goes to
        // the parent's parent. From indent 2 to 1 under a parent at 1, the second case applies.
        if (up < m_rows.size())
            parent = indent(up) < newIndent ? m_rows[up].position : m_rows[up].parentPosition;
    } else if (newIndent > oldIndent
               && !m_separated(m_rows[row - 1].position, m_rows[row].position)) {
        for (Row k = row; k-- > 0;) {
            // The nearest earlier row at the same indent is a sibling and shares its parent; a
            // shallower one met first is the parent itself.
            if (indent(k) == newIndent) {
                parent = m_rows[k].parentPosition;
                break;
            }
            if (indent(k) < newIndent) {
                parent = m_rows[k].position;
                break;
            }
        }
    }
    m_rows[row].parentPosition = parent;
    // Links come first, because the states computed below depend on which rows belong to the
    // subtree.
    adoptFollowing(row, formerParent);
    if (parent != formerParent && !effective(row, changes).isChecked())
        recompute(row, changes);
    propagate(row, changes, true);
    // The former parent has lost a descendant, so its state may now differ, for example from
    // partial to fully ticked.
    if (newIndent < oldIndent && formerParent != -1) {
        const Row former = find(formerParent);
        if (former < m_rows.size()) {
            recompute(former, changes);
            propagate(former, changes, true);
        }
    }
}

void CheckboxHierarchy::adoptFollowing(Row row, int formerParent)
{
    const int position = m_rows[row].position;
    for (Row k = row + 1; k < m_rows.size(); ++k) {
        CheckboxRow &following = m_rows[k];
        if (m_separated(position, following.position))
            return;
        // Deeper rows whose parent lies at or before this row are taken over, including parentless
        // ones, since -1 is below any position. Rows that hung on this row but are no longer
        // deeper go to its former parent.
        if (indent(k) > indent(row) && following.parentPosition <= position)
            following.parentPosition = position;
        else if (following.parentPosition == position)
            following.parentPosition = formerParent;
        else
            return;
    }
}

// Hands the direct children to the row's own parent, or to none if that is -1. Deeper descendants
// keep their links. No state is computed here, so that is left to the caller.
void CheckboxHierarchy::releaseChildren(Row row)
{
    const int position = m_rows[row].position;
    for (Row k = row + 1; k < m_rows.size(); ++k) {
        if (m_rows[k].parentPosition == position)
            m_rows[k].parentPosition = m_rows[row].parentPosition;
        else if (indent(k) <= indent(row))
            return;
    }
}
