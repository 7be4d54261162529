/*
 * Keeps page ids in order, with an index from id to position beside them. An id that fails
 * validation is stored as an empty string, so later pages do not shift, and ensureSize replaces it
 * with a new id.
 */
#include "entryfile/pageidlist.h"

#include "entryfile/entry-id.h"
#include "entryfile/id-validation.h"

namespace {

// A page without an id keeps its place; ensureSize gives it a fresh one.
QString acceptedPageId(const QString &id)
{
    return id.isEmpty() || entry::acceptPageId(id, "page id list") ? id : QString();
}

} // namespace

PageIdList::PageIdList(const QStringList &ids)
{
    m_ids.reserve(ids.size());
    for (const QString &id : ids)
        m_ids.append(acceptedPageId(id));
    for (qsizetype i = 0; i < m_ids.size(); ++i) {
        // The first of several equal ids keeps the index entry: A, B, A maps A to 0.
        if (!m_index.contains(m_ids[i]))
            m_index.insert(m_ids[i], static_cast<std::int32_t>(i));
    }
}

void PageIdList::append(const QString &id)
{
    m_ids.append(acceptedPageId(id));
    m_index.insert(m_ids.last(), static_cast<std::int32_t>(m_ids.size() - 1));
}

QString PageIdList::at(std::int32_t index) const
{
    return isValidIndex(index) ? m_ids[index] : QString();
}

void PageIdList::clear()
{
    m_index.clear();
    m_ids.clear();
}

// Grows the list but does not shorten it, and fills empty places even when the list is long
// enough. With A and one empty place, a count of 3 gives new ids to places 1 and 2.
void PageIdList::ensureSize(std::int32_t count)
{
    while (m_ids.size() < count)
        m_ids.append(QString());
    for (qsizetype i = 0; i < m_ids.size(); ++i) {
        if (!m_ids[i].isEmpty())
            continue;
        // Empty places are indexed under the empty string, and that entry must not outlive them.
        m_index.remove(QString());
        m_ids[i] = entry::createUuidString();
        m_index.insert(m_ids[i], static_cast<std::int32_t>(i));
    }
}
