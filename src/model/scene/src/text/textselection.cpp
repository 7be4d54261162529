#include "text/textselection.h"

#include "text/scenetextitem-log.h"

#include "shared/log.h"

#include <algorithm>

TextSelection::TextSelection(MarkRangeDirty markRangeDirty)
    : m_markRangeDirty(std::move(markRangeDirty))
{
}

void TextSelection::set(int start, int end)
{
    const int a2 = std::min(start, end);
    const int b2 = std::max(start, end);
    if (m_range) {
        const int a1 = std::min(m_range->first, m_range->second);
        const int b1 = std::max(m_range->first, m_range->second);
        if (a1 == a2 && b1 == b2)
            return;
        // Only what changed is repainted.
        if (a1 == a2) {
            m_markRangeDirty(std::min(b1, b2), std::max(b1, b2));
        } else if (b1 == b2) {
            m_markRangeDirty(std::min(a1, a2), std::max(a1, a2));
        } else if ((a1 < b2) != (a2 < b1)) {
            m_markRangeDirty(a1, b1);
            m_markRangeDirty(a2, b2);
        } else {
            m_markRangeDirty(std::min(a1, a2), std::max(b1, b2));
        }
    } else {
        m_markRangeDirty(a2, b2);
    }
    m_range = std::make_pair(start, end);
}

void TextSelection::clear()
{
    LOG_DEBUG(lcSceneTextItem, "clear selection");
    if (!m_range)
        return;
    m_markRangeDirty(m_range->first, m_range->second);
    m_range.reset();
}

void TextSelection::adjust(int index, int delta)
{
    if (!m_range)
        return;
    auto &[first, second] = *m_range;
    LOG_DEBUG(lcSceneTextItem, "adjust selection [{} - {}] with index: {} adjust: {}", first,
              second, index, delta);
    int &left = first < second ? first : second;
    int &right = first < second ? second : first;
    if (index > right)
        return;
    m_markRangeDirty(first, second);
    if (index < left) {
        // A removal that reaches into the selection takes its left end back to where the
        // removal starts, not further.
        const int moved = delta < 0 ? std::max(index, left + delta) : left + delta;
        LOG_DEBUG(lcSceneTextItem, "- update left: {} -> {}", left, moved);
        left = moved;
    }
    // Text inserted at the right end joins the selection; a removal starting there pulls
    // the right end back by its length.
    LOG_DEBUG(lcSceneTextItem, "- update right: {} -> {}", right, right + delta);
    right += delta;
    LOG_DEBUG(lcSceneTextItem, "adjusted: [{} - {}]", left, right);
    if (left >= right) {
        LOG_DEBUG(lcSceneTextItem, "- clearing empty/invalid selection [{} - {}]", left, right);
        m_range.reset();
    }
}
