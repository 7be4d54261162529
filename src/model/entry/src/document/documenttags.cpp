/*
 * Answers tag queries from the entry tags and page tags together, and passes page tag edits on to
 * the page tag list. Label queries gather both kinds in a map with one moment for each name, drop
 * what the selection makes irrelevant, and only then sort by time. Page numbers and page ids are
 * translated through the two functions given at construction, so whatever those functions use must
 * outlive the holder.
 */
#include "document/documenttags.h"

#include "entry-log.h"

#include "pestd/assert.h"

#include <QJsonObject>

#include <algorithm>
#include <functional>

void TagLabelMap::add(const TagMoment &tag)
{
    // try_emplace leaves an entry already there untouched, so a repeated name can only move its
    // timestamp forward: met at 5, then 9, then 7, it ends at 9. The order in which tags are added
    // therefore does not matter.
    const auto [found, inserted] = m_map.try_emplace(tag::Name {tag.name()}, tag);
    if (!inserted && tag.timestamp() > found->second.timestamp())
        found->second.setTimestamp(tag.timestamp());
}

void TagLabelMap::addEntryTags(const std::vector<TagMoment> &tags)
{
    for (const TagMoment &tag : tags)
        add(tag);
}

void TagLabelMap::addPageTags(const std::vector<PageTag> &tags)
{
    for (const PageTag &tag : tags)
        add(tag.moment());
}

QStringList TagLabelMap::labels() const
{
    // The map is ordered by name, so the moments are copied out to be sorted by time.
    std::vector<TagMoment> moments;
    moments.reserve(m_map.size());
    for (const auto &[name, moment] : m_map)
        moments.push_back(moment);
    std::sort(moments.begin(), moments.end(), std::greater<>());
    QStringList names;
    for (const TagMoment &moment : moments)
        names.append(moment.name());
    return names;
}

void removeIrrelevantTags(TagLabelMap &labels, const PageTags &pageTags,
                          const QStringList &selection)
{
    // An empty selection filters nothing and every label stays.
    if (selection.isEmpty())
        return;
    for (const QString &name : pageTags.irrelevantTags(selection)) {
        LOG_WARNING(lcDocumentTagHolder, "ignoring irrelevant tag: {}", name);
        labels.erase(name);
    }
}

DocumentTags::DocumentTags(PageIdFunction pageIdFromPageNumber, PageNumberFunction pageNumberFromId)
    : m_pageIdFromPageNumber(std::move(pageIdFromPageNumber)),
      m_pageNumberFromId(std::move(pageNumberFromId))
{
    // tagsForPage and hasPageTags call the first function without testing it, and calling an empty
    // std::function throws.
    PESTD_ASSERT(m_pageIdFromPageNumber && m_pageNumberFromId);
}

QStringList DocumentTags::tagLabels(bool includeDocumentTags, const QStringList &selection) const
{
    TagLabelMap labels;
    if (includeDocumentTags)
        labels.addEntryTags(m_entryTags.tags());
    labels.addPageTags(m_pageTags.tags());
    // The filter runs after both kinds are merged, so an irrelevant name goes even when the
    // document itself carries it as an entry tag.
    removeIrrelevantTags(labels, m_pageTags, selection);
    return labels.labels();
}

QStringList DocumentTags::tagsForPage(std::int32_t page) const
{
    // The sort below works on this local vector, so the order in the page tag list is not touched.
    std::optional<std::vector<TagMoment>> tags
        = m_pageTags.tagsOfPage(m_pageIdFromPageNumber(page));
    if (!tags)
        return {};
    std::sort(tags->begin(), tags->end(), std::greater<>());
    QStringList names;
    for (const TagMoment &tag : *tags)
        names.append(tag.name());
    return names;
}

bool DocumentTags::hasPageTags(std::int32_t page) const
{
    const QString pageId = m_pageIdFromPageNumber(page);
    // An empty id counts as a page without tags and is not looked up.
    return !pageId.isEmpty() && m_pageTags.tagsOfPage(pageId).has_value();
}

std::vector<PageTag> DocumentTags::pageTagsForPages(const QList<std::int32_t> &pages) const
{
    return m_pageTags.tagsOfPages(pages, m_pageIdFromPageNumber);
}

std::vector<PageTag> DocumentTags::allPageTags() const
{
    return m_pageTags.tags();
}

std::vector<PageTag> DocumentTags::validPageTags() const
{
    return m_pageTags.validTags(m_pageNumberFromId);
}

bool DocumentTags::setPageTags(const QStringList &pageIds, const QStringList &tags,
                               const QStringList &keepTags, std::uint64_t timestamp)
{
    return m_pageTags.setTags(pageIds, tags, keepTags, timestamp);
}

void DocumentTags::assignPageTags(const std::vector<PageTag> &tags)
{
    m_pageTags.assign(tags, m_pageNumberFromId);
}

void DocumentTags::renamePages(const std::map<QString, QString> &renames)
{
    m_pageTags.renamePages(renames);
}

void DocumentTags::forEachPageTag(const std::function<void(const PageTag &)> &visit) const
{
    m_pageTags.forEachTag(visit);
}

void DocumentTags::forEachPage(
    const std::function<void(const QString &, const PageTags::TagSet &)> &visit) const
{
    m_pageTags.forEachPage(visit);
}
