#pragma once

// All page tags of one document: per page id, its tags by name with the moment each was
// set. It knows nothing of the document's pages: where it must know whether a page exists
// or which page stands at an index, the caller passes a function that answers. It reads
// and writes no file; its callers convert PageTag values to and from JSON.

#include "entryfile/pagetag.h"
#include "entryfile/tagmoment.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class PageTags
{
public:
    // Tag name to moment, by ascending name.
    using TagSet = std::map<tag::Name, std::uint64_t>;
    // The page's index in the document, negative for a page it does not have.
    using PageIndexFunction = std::function<std::int32_t(const QString &pageId)>;
    // The id of the page at an index, empty when there is none.
    using PageIdFunction = std::function<QString(std::int32_t index)>;

    // Replaces the table; of two tags of one page and name the later moment stays.
    void assign(const std::vector<PageTag> &tags);
    // The same without the tags of pages the document does not have (each warned about).
    void assign(const std::vector<PageTag> &tags, const PageIndexFunction &pageIndex);

    // Created empty when missing.
    TagSet &pageEntry(const QString &pageId);
    // Nothing for a page without an entry.
    std::optional<std::vector<TagMoment>> tagsOfPage(const QString &pageId) const;
    std::vector<PageTag> tagsOfPages(const QList<std::int32_t> &indices,
                                     const PageIdFunction &pageId) const;
    // Page by page in the table's own order, names ascending within a page.
    std::vector<PageTag> tags() const;
    std::vector<PageTag> validTags(const PageIndexFunction &pageIndex) const;
    // Newest first, then by descending name and page id.
    void forEachTag(const std::function<void(const PageTag &)> &visit) const;
    void forEachPage(const std::function<void(const QString &, const TagSet &)> &visit) const;

    // Each listed page keeps its tags that are in tags or keepTags and gets the names of
    // tags it lacks (not those of keepTags), stamped with timestamp. True when the call
    // counts as a change.
    bool setTags(const QStringList &pageIds, const QStringList &tags, const QStringList &keepTags,
                 std::uint64_t timestamp);
    // Of two entries that end under one id, the one met first stays.
    void renamePages(const std::map<QString, QString> &renames);
    // The names found on some page but on no page that carries every one of names.
    QStringList irrelevantTags(const QStringList &names) const;

private:
    std::vector<PageTag> keptTags(const std::vector<PageTag> &tags,
                                  const PageIndexFunction &pageIndex) const;

    QHash<QString, TagSet> m_pages;
};
