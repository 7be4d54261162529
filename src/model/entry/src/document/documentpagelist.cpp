/*
 * Keeps a document's pages in one of two shapes: a page map, or separate lists of ids, templates
 * and redirections. The getters ask hasPageMap() and read the shape in use, while ensurePageMap
 * moves listed pages into the map and empties the lists. m_count is kept beside both, so code that
 * changes the pages has to bring it up to date. A map from the worker waits in m_pending under its
 * own mutex until mergePending folds it into the live one, and the set of dirty pages has a second
 * mutex.
 */
#include "document/documentpagelist.h"

#include "entry/contentmetadata.h"

#include "entryfile/helper-functions.h"

#include "entry-log.h"

#include <QJsonArray>

#include <algorithm>
#include <utility>

DocumentPageList::DocumentPageList(const crdt::Uuid &author)
    : m_author(author), m_pageMap(author), m_pending(author)
{ }

bool DocumentPageList::hasValidPageIdList() const
{
    if (m_idList.isEmpty())
        return false;
    const QStringList ids = m_idList.toList();
    // One empty id makes the whole list invalid.
    return std::none_of(ids.cbegin(), ids.cend(), [](const QString &id) { return id.isEmpty(); });
}

QString DocumentPageList::pageIdAt(int index) const
{
    if (hasPageMap()) {
        if (index < 0 || index >= m_pageMap.pageCount())
            return {};
        return m_pageMap.pageIdAt(index);
    }
    return m_idList.at(index);
}

QStringList DocumentPageList::pageIds() const
{
    return hasPageMap() ? m_pageMap.pageIds() : m_idList.toList();
}

int DocumentPageList::pageNumberFromId(const QString &id) const
{
    return hasPageMap() ? m_pageMap.indexOf(id) : m_idList.indexOf(id);
}

int DocumentPageList::lastOpenedPage(int recorded) const
{
    // With a map its own value wins; the recorded one counts only for the lists.
    return hasPageMap() ? m_pageMap.lastOpenedPage() : recorded;
}

int DocumentPageList::originalPageCount() const
{
    return hasPageMap() ? m_pageMap.originalPageCount() : m_originalCount;
}

QList<int> DocumentPageList::redirections() const
{
    if (!hasPageMap())
        return m_redirections;
    // A negative original count stands for no source pages, so the redirections in the map are not
    // reported.
    if (m_pageMap.originalPageCount() < 0)
        return {};
    return m_pageMap.redirections();
}

bool DocumentPageList::isNotepage(int index) const
{
    if (index < 0)
        return false;
    // A redirection of -1 marks a page that shows no source page. With listed redirections 0 and
    // -1, index 0 gives false and index 1 true. Index 5 gives true here, but false in a map of two
    // pages.
    if (!hasPageMap())
        return index >= m_redirections.size() || m_redirections.at(index) == -1;
    return index < m_pageMap.pageCount() && m_pageMap.redirectionAt(index) == -1;
}

QStringList DocumentPageList::templates() const
{
    return hasPageMap() ? m_pageMap.templates() : m_templates;
}

std::optional<double> DocumentPageList::scrollPosition(int index) const
{
    if (!hasPageMap())
        return std::nullopt;
    return m_pageMap.verticalScrollAt(index);
}

QString DocumentPageList::templateForPage(int index) const
{
    if (index < 0 || index >= m_count) {
        LOG_WARNING(lcEntry, "Asked for template for invalid page {}", index);
        return entry::blankTemplateName();
    }
    // m_count may be larger than the list or the map, so the index is checked again against the
    // one in use.
    if (!hasPageMap())
        return index < m_templates.size() ? m_templates.at(index) : entry::blankTemplateName();
    if (index >= m_pageMap.pageCount())
        return entry::blankTemplateName();
    return m_pageMap.templateAt(index);
}

void DocumentPageList::setLists(const QStringList &ids, const QStringList &templateNames,
                                const QList<int> &redirections)
{
    m_idList = PageIdList(ids);
    // Without names each id gets an empty one, which keeps both lists equally long.
    m_templates = templateNames.isEmpty() ? QStringList(ids.size(), QString()) : templateNames;
    if (hasPageMap())
        resetPageMap();
    m_redirections = redirections;
}

void DocumentPageList::setTemplateCount(int count)
{
    // Only grows the list. Empty names, also those from setLists, become the blank template below.
    while (m_templates.size() < count)
        m_templates.append(QString());
    for (QString &name : m_templates) {
        if (name.isEmpty())
            name = entry::blankTemplateName();
    }
}

void DocumentPageList::ensurePageMap(bool notebook, int recorded)
{
    if (m_pageMap.hasPages() && m_idList.isEmpty())
        return;
    // Ids listed beside a map that already has pages are added to it as recovered pages, so
    // neither side is lost.
    if (m_pageMap.hasPages()) {
        const QStringList ids = m_idList.toList();
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const QString name = i < m_templates.size() ? m_templates.at(i) : QString();
            // With three ids but two redirections, the third page gets -1, as do all pages of a
            // notebook.
            const int redirection
                = notebook || i >= m_redirections.size() ? -1 : m_redirections.at(i);
            m_pageMap.addPage(ids.at(i), name, redirection, InsertMode::Recovered);
        }
    } else {
        resetPageMap();
        m_pageMap.initializePages(m_idList.toList(), m_templates, redirections(),
                                  originalPageCount(), !notebook);
        m_pageMap.setLastOpenedPage(recorded);
    }
    // The lists go only now that the map has taken them over; left in place, their pages would be
    // added again by the next call.
    clearLists();
    m_count = m_pageMap.pageCount();
}

void DocumentPageList::resize(int pageCount, bool currentFormat, bool imported)
{
    // Content of the current format without valid ids also belongs in the map, even while that has
    // no pages.
    if (hasPageMap() || (!hasValidPageIdList() && currentFormat)) {
        // A smaller count removes no page.
        if (pageCount > m_pageMap.pageCount())
            m_pageMap.resizePages(pageCount, imported);
        m_count = m_pageMap.pageCount();
    } else {
        // Here a smaller count is taken, though no template is removed: five templates and a count
        // of 3 leave m_count at 3 and the five names in place.
        m_count = pageCount;
        m_idList.ensureSize(pageCount);
        setTemplateCount(pageCount);
    }
}

bool DocumentPageList::fillListsToCount()
{
    // False means there was nothing to fill. With two ids and an m_count of 5, both lists are
    // brought to five.
    if (m_idList.count() >= m_count)
        return false;
    m_idList.ensureSize(m_count);
    setTemplateCount(m_count);
    return true;
}

bool DocumentPageList::readVersion1(const QJsonObject &content, bool notebook)
{
    // Taken before the reset, which would lose the ids of a map, for the comparison at the end.
    const QStringList previousIds = pageIds();
    resetPageMap();
    if (content.contains(QLatin1String("pages"))) {
        QStringList ids;
        for (const QJsonValue &id : content.value(QLatin1String("pages")).toArray())
            ids.append(id.toString());
        m_idList = PageIdList(ids);
    }
    const QJsonValue count = content.value(QLatin1String("pageCount"));
    if (!count.isUndefined()) {
        const int pageCount = count.toInt(0);
        if (pageCount <= 0) {
            LOG_DEBUG(lcEntry, "Invalid pageCount entry");
            // A useless count falls back to the ids: four ids give 4, and none gives 1, so the
            // document has at least one page.
            m_count = std::max(m_idList.count(), 1);
        } else {
            m_count = pageCount;
            // An empty id list stays empty here, although m_count is set; fillListsToCount can
            // fill it later.
            if (!m_idList.isEmpty())
                m_idList.ensureSize(pageCount);
            setTemplateCount(pageCount);
        }
    } else {
        m_count = m_idList.count();
    }
    m_originalCount = -1;
    m_redirections.clear();
    if (content.contains(QLatin1String("redirectionPageMap"))
        && content.contains(QLatin1String("originalPageCount"))) {
        m_originalCount = content.value(QLatin1String("originalPageCount")).toInt(-1);
        m_redirections = redirectionMap(content);
        // Redirections go by position and are of use only with one for each id. Three of them for
        // four ids are dropped, together with the original count.
        if (m_redirections.size() != m_idList.count()) {
            if (!m_redirections.isEmpty())
                LOG_WARNING(lcEntry, "Redirected exists and differs in size from pagemap!");
            m_originalCount = -1;
            m_redirections.clear();
        }
    }
    if (notebook)
        m_redirections.clear();
    // Compares ids alone, so a changed template or redirection is not reported.
    return pageIds() != previousIds;
}

bool DocumentPageList::readVersion2(const QJsonObject &content)
{
    const bool changed = !readPageMap(content, m_pageMap).empty();
    m_count = m_pageMap.pageCount();
    return changed;
}

void DocumentPageList::readPageData(const QStringList &lines)
{
    // Needs m_count set beforehand, as it limits how many names are read and how far the list is
    // filled.
    m_templates.clear();
    for (const QString &line : lines) {
        const QString name = line.trimmed();
        // The first blank line ends the reading, even if names follow it.
        if (name.isEmpty())
            break;
        m_templates.append(name);
        if (m_templates.size() >= m_count)
            break;
    }
    // Pages beyond the names read repeat the last one: names A and B with an m_count of 4 give A,
    // B, B, B.
    const QString filler = m_templates.isEmpty() ? entry::blankTemplateName() : m_templates.last();
    while (m_templates.size() < m_count)
        m_templates.append(filler);
}

void DocumentPageList::appendListedIds(const std::map<int, QString> &newIds)
{
    // The map yields the numbers in ascending order, so gaps are filled from the front. With two
    // ids and number 4, the list grows to four and the id lands at index 4; if the list is already
    // longer than the number, the id goes to the end.
    for (const auto &[number, pageId] : newIds) {
        if (m_idList.count() < number)
            m_idList.ensureSize(number);
        m_idList.append(pageId);
    }
}

void DocumentPageList::clearLists()
{
    m_idList.clear();
    m_templates.clear();
    m_redirections.clear();
}

std::map<QString, QString> DocumentPageList::copyWithNewIds(const DocumentPageList &source)
{
    std::map<QString, QString> renames;
    QList<QString> ids;
    // Reads the source's map alone, so pages the source still keeps in lists are not copied; it
    // needs ensurePageMap first. The returned pairs lead from each old id to its new one.
    for (const QString &old : source.m_pageMap.pageIds()) {
        const QString fresh = entry::createUuidString();
        renames.emplace(old, fresh);
        ids.append(fresh);
    }
    // The same templates and redirections, and the original page count written anew by this
    // list's author.
    const int original = source.m_pageMap.originalPageCount();
    PageMap pages(m_author);
    pages.initializePages(ids, source.m_pageMap.templates(), source.m_pageMap.redirections(),
                          original, original >= 0);
    pages.setLastOpenedPage(source.m_pageMap.lastOpenedPage());
    m_pageMap = pages;
    m_count = source.m_count;
    return renames;
}

void DocumentPageList::setPending(PageMap map)
{
    std::lock_guard guard(m_pendingMutex);
    // Replaces a map still waiting, so only the latest is merged. The live map is not touched,
    // which lets the worker thread call this.
    m_pending = std::move(map);
    m_hasPending = true;
}

DocumentPageList::Merge DocumentPageList::mergePending()
{
    std::lock_guard guard(m_pendingMutex);
    if (!m_hasPending)
        return {};
    // Each pending map is merged once; a further call returns an empty Merge until setPending runs
    // again.
    m_hasPending = false;
    // Copied before the merge, as template changes are found by comparing the names before and
    // after.
    const QStringList before = templates();
    const PageMap::MergeResult result = m_pageMap.merge(m_pending);
    if (result.empty())
        return {};
    Merge merge;
    merge.merged = true;
    // A merge that touches only templates leaves this false while merged is true.
    merge.pagesChanged
        = !result.deletionChanged.empty() || !result.added.empty() || !result.moved.empty();
    merge.templatesChanged = templates() != before;
    // m_count is not set here; the new count goes back to the caller.
    merge.pageCount = m_pageMap.pageCount();
    return merge;
}

void DocumentPageList::setDirty(const QString &pageId)
{
    LOG_DEBUG(lcEntry, "Setting page {} to dirty", pageId);
    std::lock_guard guard(m_dirtyMutex);
    m_dirty.insert(pageId);
}

bool DocumentPageList::clearDirty(const QString &pageId)
{
    bool wasDirty = false;
    {
        std::lock_guard guard(m_dirtyMutex);
        // Removing and asking are one step under the lock, so of two threads clearing the same
        // page only one is told it was dirty.
        wasDirty = m_dirty.remove(pageId);
    }
    LOG_DEBUG(lcEntry, "Clear dirty page {} - val: {}", pageId, wasDirty);
    return wasDirty;
}

bool DocumentPageList::isDirty(const QString &pageId) const
{
    std::lock_guard guard(m_dirtyMutex);
    return m_dirty.contains(pageId);
}
