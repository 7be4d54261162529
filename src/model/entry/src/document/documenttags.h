#pragma once

// A document's tags: entry tags on the document as a whole and page tags on its pages. Page
// tags name pages by id; the holder turns them into the page numbers that the interface and
// the library use through two functions the document gives it. Used on the document's
// thread.

#include "entry/pagetagsreport.h"

#include "entryfile/entrytags.h"
#include "entryfile/pagetag.h"
#include "entryfile/pagetags.h"
#include "entryfile/tagmoment.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// Every tag name once, with the newest moment met for it.
class TagLabelMap
{
public:
    void addEntryTags(const std::vector<TagMoment> &tags);
    void addPageTags(const std::vector<PageTag> &tags);
    void erase(const QString &name) { m_map.erase(tag::Name {name}); }
    // Newest first, equal moments by descending name.
    QStringList labels() const;

private:
    void add(const TagMoment &tag);

    std::map<tag::Name, TagMoment> m_map;
};

// Drops the labels that no page carrying every selected name has too.
void removeIrrelevantTags(TagLabelMap &labels, const PageTags &pageTags,
                          const QStringList &selection);

class DocumentTags
{
public:
    using PageIdFunction = std::function<QString(std::int32_t)>;
    using PageNumberFunction = std::function<std::int32_t(const QString &)>;

    DocumentTags(PageIdFunction pageIdFromPageNumber, PageNumberFunction pageNumberFromId);

    EntryTags &entryTagList() { return m_entryTags; }
    const EntryTags &entryTagList() const { return m_entryTags; }
    const PageTags &pageTagList() const { return m_pageTags; }

    QStringList tagLabels(bool includeDocumentTags, const QStringList &selection = {}) const;
    QStringList tagsForPage(std::int32_t page) const;
    bool hasPageTags(std::int32_t page) const;
    std::vector<PageTag> pageTagsForPages(const QList<std::int32_t> &pages) const;
    std::vector<PageTag> allPageTags() const;
    // Without the tags of pages the document no longer has.
    std::vector<PageTag> validPageTags() const;
    bool setPageTags(const QStringList &pageIds, const QStringList &tags,
                     const QStringList &keepTags, std::uint64_t timestamp);
    void assignPageTags(const std::vector<PageTag> &tags);
    void renamePages(const std::map<QString, QString> &renames);
    void forEachPageTag(const std::function<void(const PageTag &)> &visit) const;
    void
    forEachPage(const std::function<void(const QString &, const PageTags::TagSet &)> &visit) const;

private:
    PageIdFunction m_pageIdFromPageNumber;
    PageNumberFunction m_pageNumberFromId;
    EntryTags m_entryTags;
    PageTags m_pageTags;
};
