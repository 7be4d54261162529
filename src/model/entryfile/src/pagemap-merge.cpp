// Merging another replica of the page map into this one.

#include "entryfile/pagemap.h"

#include "entryfile-log.h"

#include <algorithm>

PageMap::MergeResult PageMap::merge(const PageMap &other)
{
    // Only the indices other uses must agree; this table may know more authors.
    auto merged = m_authors.merge(other.m_authors);
    if (!merged) {
        LOG_WARNING(lcPageMap, "Page map not merged: {}", merged.unwrap_error_as());
        return {};
    }
    const crdt::IndexRemap &remap = merged.unwrap_as();
    const bool sameNumbering = std::all_of(
        remap.begin(), remap.end(), [](const auto &entry) { return entry.first == entry.second; });
    if (!sameNumbering) {
        // The JSON reader translates every timestamp into this table's numbering.
        LOG_WARNING(lcPageMap, "UUID index maps not equal");
        return loadJson(other.toJson());
    }

    MergeResult result = m_pages.merge(other.m_pages);
    result.registersChanged |= m_original.merge(other.m_original, m_authors);
    for (auto it = other.m_extra.constBegin(); it != other.m_extra.constEnd(); ++it)
        m_extra.insert(it.key(), it.value());
    const int previousIndex = lastOpenedPage();
    const QString previousId = m_lastOpened.value;
    result.registersChanged |= m_lastOpened.merge(other.m_lastOpened, m_authors);
    keepLastOpenedVisible(previousIndex, previousId);
    return result;
}

void PageMap::keepLastOpenedVisible(int previousIndex, const QString &previousId)
{
    if (lastOpenedPage() != -1 || previousIndex == -1)
        return;
    const int index = std::max(indexOf(previousId), 0);
    LOG_WARNING(lcPageMap, "Update last opened page to {}", index);
    setLastOpenedPage(index);
}
