/*
 * Keeps the tags of a document in one hash table, from page id to a set of tag names with their
 * timestamps, so a page holds a name at most once. Flat lists of PageTag are folded into that
 * table by assign and unfolded again by tags(), on which the sorted visit and the validity filter
 * build. Page numbers are not stored: callers pass functions that translate between ids and
 * indices.
 */
#include "entryfile/pagetags.h"

#include "entryfile-log.h"

#include <QSet>

#include <algorithm>
#include <set>

// Replaces the whole table; nothing of the old one survives. When a page has the same name twice,
// the larger timestamp wins whatever the order: 9 then 5 and 5 then 9 both give 9.
void PageTags::assign(const std::vector<PageTag> &tags)
{
    QHash<QString, TagSet> table;
    for (const PageTag &tag : tags) {
        TagSet &set = table[tag.pageId()];
        // emplace leaves an existing entry untouched and points to it, so the timestamps still
        // have to be compared below.
        const auto [it, inserted] = set.emplace(tag::Name {tag.name()}, tag.timestamp());
        if (!inserted)
            it->second = std::max(it->second, tag.timestamp());
    }
    m_pages = std::move(table);
}

void PageTags::assign(const std::vector<PageTag> &tags, const PageIndexFunction &pageIndex)
{
    assign(keptTags(tags, pageIndex));
}

// A negative index from pageIndex marks a page that is not known; its tags are logged and left
// out. The rest keep their order.
std::vector<PageTag> PageTags::keptTags(const std::vector<PageTag> &tags,
                                        const PageIndexFunction &pageIndex) const
{
    std::vector<PageTag> kept;
    kept.reserve(tags.size());
    for (const PageTag &tag : tags) {
        if (pageIndex(tag.pageId()) < 0)
            LOG_WARNING(lcDocumentTags, "invalid page tag: {}", tag);
        else
            kept.push_back(tag);
    }
    return kept;
}

// Creates an empty entry when the page has none. From then on tagsOfPage answers with an empty
// list for that page instead of no value.
PageTags::TagSet &PageTags::pageEntry(const QString &pageId)
{
    return m_pages[pageId];
}

std::optional<std::vector<TagMoment>> PageTags::tagsOfPage(const QString &pageId) const
{
    const auto it = m_pages.constFind(pageId);
    if (it == m_pages.constEnd())
        return std::nullopt;
    std::vector<TagMoment> tags;
    tags.reserve(it->size());
    for (const auto &[name, timestamp] : *it)
        tags.emplace_back(name.value, timestamp);
    return tags;
}

// Follows the order of indices, and an index given twice yields its tags twice. Indices for which
// pageId gives an empty id are passed over.
std::vector<PageTag> PageTags::tagsOfPages(const QList<std::int32_t> &indices,
                                           const PageIdFunction &pageId) const
{
    std::vector<PageTag> tags;
    for (std::int32_t index : indices) {
        const QString id = pageId(index);
        if (id.isEmpty())
            continue;
        if (const auto moments = tagsOfPage(id)) {
            for (const TagMoment &moment : *moments)
                tags.emplace_back(moment, id);
        }
    }
    return tags;
}

std::vector<PageTag> PageTags::tags() const
{
    std::vector<PageTag> tags;
    for (auto it = m_pages.constBegin(); it != m_pages.constEnd(); ++it) {
        for (const auto &[name, timestamp] : it.value())
            tags.emplace_back(it.key(), name.value, timestamp);
    }
    return tags;
}

std::vector<PageTag> PageTags::validTags(const PageIndexFunction &pageIndex) const
{
    return keptTags(tags(), pageIndex);
}

void PageTags::forEachTag(const std::function<void(const PageTag &)> &visit) const
{
    std::vector<PageTag> all = tags();
    // Descending order: the newest tag comes first, and equal timestamps fall back to name and
    // page id, also descending. The visit runs over this sorted copy, so it does not depend on the
    // table staying unchanged.
    std::sort(all.begin(), all.end(), std::greater<>());
    for (const PageTag &tag : all)
        visit(tag);
}

// Visits the live table in no particular order, so the callback must not add or remove pages.
void PageTags::forEachPage(const std::function<void(const QString &, const TagSet &)> &visit) const
{
    for (auto it = m_pages.constBegin(); it != m_pages.constEnd(); ++it)
        visit(it.key(), it.value());
}

// Names in keepTags are left as they are on each page: neither removed nor added. With tags a, d,
// k, keepTags k and timestamp 9, a page holding a at 1 and b at 2 ends up with a at 1 and d at 9.
bool PageTags::setTags(const QStringList &pageIds, const QStringList &tags,
                       const QStringList &keepTags, std::uint64_t timestamp)
{
    if (m_pages.isEmpty() && tags.isEmpty())
        return false;
    for (const QString &pageId : pageIds) {
        TagSet &set = pageEntry(pageId);
        QStringList toAdd = tags;
        for (const QString &kept : keepTags)
            toAdd.removeAll(kept);
        // Names are collected first and erased after the loop, since erasing the current entry
        // would invalidate the iteration.
        QStringList toRemove;
        for (const auto &entry : set) {
            const QString &name = entry.first.value;
            if (keepTags.contains(name))
                continue;
            if (tags.contains(name))
                toAdd.removeAll(name); // keeps its moment
            else
                toRemove.append(name);
        }
        for (const QString &name : toRemove)
            set.erase(tag::Name {name});
        for (const QString &name : toAdd) {
            // Empty names are skipped because TagMoment, built from these entries later, asserts
            // that its name is not empty.
            if (!name.isEmpty())
                set.emplace(tag::Name {name}, timestamp);
        }
    }
    return true;
}

// Each page is looked up once under its old id and the result goes to a new table, so renames do
// not chain and a swap of two ids works. If two pages arrive at one id, the first one met keeps
// its tags.
void PageTags::renamePages(const std::map<QString, QString> &renames)
{
    QHash<QString, TagSet> table;
    for (auto it = m_pages.constBegin(); it != m_pages.constEnd(); ++it) {
        const auto renamed = renames.find(it.key());
        const QString &id = renamed == renames.end() ? it.key() : renamed->second;
        if (!table.contains(id))
            table.insert(id, it.value());
    }
    m_pages = std::move(table);
}

// Finds the tags that never share a page with all of names. With pages {a, b} and {c}, asking for
// a gives c. An empty names matches every page, so nothing is irrelevant; if no page has all the
// names, every tag is. The ordered sets make the result sorted.
QStringList PageTags::irrelevantTags(const QStringList &names) const
{
    const QSet<QString> wanted(names.begin(), names.end());
    std::set<QString> everywhere;
    std::set<QString> onMatchingPages;
    for (const TagSet &set : m_pages) {
        QSet<QString> onPage;
        for (const auto &entry : set) {
            everywhere.insert(entry.first.value);
            onPage.insert(entry.first.value);
        }
        if (onPage.contains(wanted)) {
            for (const QString &name : onPage)
                onMatchingPages.insert(name);
        }
    }
    QStringList irrelevant;
    for (const QString &name : everywhere) {
        if (!onMatchingPages.count(name))
            irrelevant.append(name);
    }
    return irrelevant;
}
