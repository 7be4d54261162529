#pragma once

// The page ids of a document of the older content format, in page order, with an index
// from id to page number. A page may have no id yet (an empty text); ensureSize gives it
// one. Ids read from a content file become page file names, so one that is not a page id
// is refused with a warning and its page left without an id.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class PageIdList
{
public:
    PageIdList() = default;
    // A repeated id keeps the number of its first place.
    explicit PageIdList(const QStringList &ids);

    // The id's number becomes its new place.
    void append(const QString &id);
    // Empty for an index out of range.
    QString at(std::int32_t index) const;
    // -1 for an unknown id.
    std::int32_t indexOf(const QString &id) const { return m_index.value(id, -1); }
    bool contains(const QString &id) const { return m_index.contains(id); }
    bool isValidIndex(std::int32_t index) const { return index >= 0 && index < m_ids.size(); }
    bool isEmpty() const { return m_index.isEmpty(); }
    // Distinct ids, not places.
    std::int32_t count() const { return static_cast<std::int32_t>(m_index.size()); }
    void clear();
    QStringList toList() const { return m_ids; }
    // At least count places afterwards, each with an id (new ones random).
    void ensureSize(std::int32_t count);

private:
    QHash<QString, std::int32_t> m_index;
    QStringList m_ids;
};
