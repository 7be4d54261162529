// The document's side of its tags: page numbers to page ids, and what a change marks.

#include "entry/document.h"

#include "document/document-parts.h"

#include <QDateTime>
#include <QJsonObject>

QStringList Document::tagLabels(bool includeDocumentTags, const QStringList &selection) const
{
    return m_tags->tagLabels(includeDocumentTags, selection);
}

QStringList Document::tagsForPage(int page) const
{
    return m_tags->tagsForPage(page);
}

bool Document::hasPageTags(int page) const
{
    return m_tags->hasPageTags(page);
}

std::vector<PageTag> Document::pageTagsForPages(const QList<int> &pages) const
{
    return m_tags->pageTagsForPages(pages);
}

std::vector<PageTag> Document::allPageTags() const
{
    return m_tags->allPageTags();
}

std::vector<PageTag> Document::validPageTags() const
{
    return m_tags->validPageTags();
}

void Document::setPageTags(const QList<int> &pages, const QStringList &tags,
                           const QStringList &keepTags)
{
    // A number without a page has no id; the page tag list never holds an empty one.
    QStringList pageIds;
    for (const int page : pages) {
        const QString pageId = pageIdAt(page);
        if (!pageId.isEmpty())
            pageIds.append(pageId);
    }
    setPageTags(pageIds, tags, keepTags);
}

void Document::setPageTags(const QStringList &pageIds, const QStringList &tags,
                           const QStringList &keepTags)
{
    const auto timestamp = static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
    if (!m_tags->setPageTags(pageIds, tags, keepTags, timestamp))
        return;
    setLastModified(now());
    m_storeContent = true;
    Q_EMIT pageTagsChanged(pageIds);
}

QJsonArray Document::pageTagsAsJson() const
{
    QJsonArray array;
    m_tags->forEachPageTag([&](const PageTag &tag) {
        const int page = pageNumberFromId(tag.pageId());
        if (page < 0)
            return;
        QJsonObject object = tag.toJson();
        object.insert(QLatin1String("page"), page);
        array.append(object);
    });
    return array;
}

std::vector<tags::PageTagsReport> Document::tagsByPageReports() const
{
    std::vector<tags::PageTagsReport> reports;
    m_tags->forEachPage([&](const QString &pageId, const PageTags::TagSet &set) {
        if (set.empty())
            return;
        tags::PageTagsReport report;
        report.page = pageNumberFromId(pageId);
        for (const auto &[name, moment] : set) {
            report.tags.append(name.value);
            report.timestamp = std::max(report.timestamp, moment);
        }
        report.documentId = id().toString();
        report.title = visibleName();
        reports.push_back(std::move(report));
    });
    return reports;
}
