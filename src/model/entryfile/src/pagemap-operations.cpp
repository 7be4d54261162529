// The edits of a page map. Every write stamps its register with the local author and the
// register's next counter, so the edit wins a later merge against what it replaced.

#include "entryfile/pagemap.h"

#include "entryfile/entry-id.h"
#include "entryfile/helper-functions.h"
#include "entryfile/id-validation.h"

#include "entryfile-log.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// Appends the given pages to those already present. With a redirection map but no list of
// redirections, page i points to source page i: three ids and a count of -1 give an original count
// of 3 and redirections 0, 1, 2. Without a redirection map the pages get -1, and a negative count
// is not stored.
void PageMap::initializePages(const QList<QString> &ids, const QList<QString> &templates,
                              const QList<int> &redirections, qint64 originalPageCount,
                              bool isUsingRedirectionMap)
{
    LOG_DEBUG(lcPageMap,
              "Initialize pages pagemap={} templates={} redirection={}, originalPageCount={} "
              "isUsingRedirectionMap={} author={})",
              ids.size(), templates.size(), redirections.size(), originalPageCount,
              isUsingRedirectionMap, m_authorUuid);
    qint64 count = originalPageCount;
    if (isUsingRedirectionMap && count < 0)
        count = ids.size();
    if (ids.size() != templates.size())
        LOG_WARNING(lcPageMap, "Inconsistent pagemap vs templatemap count ({} vs {})", ids.size(),
                    templates.size());
    bool useRedirections = !redirections.isEmpty();
    if (useRedirections && redirections.size() != ids.size()) {
        LOG_WARNING(lcPageMap, "Inconsistent pagemap vs redirection map count ({} vs {})",
                    ids.size(), redirections.size());
        // A list of the wrong length is dropped as a whole, which also keeps redirections[i] below
        // within range.
        useRedirections = false;
    }
    // Limited before the cast, so that a larger count becomes INT32_MAX instead of wrapping.
    if (count > 0)
        m_original.set(static_cast<std::int32_t>(std::min<qint64>(count, INT32_MAX)), m_author);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        int redirection = -1;
        if (isUsingRedirectionMap)
            redirection = useRedirections ? redirections[i] : static_cast<int>(i);
        // Missing template names are filled with the blank template; surplus ones are ignored.
        const QString name = i < templates.size() ? templates[i] : entry::blankTemplateName();
        addPage(ids[i], name, redirection, InsertMode::Normal);
    }
}

void PageMap::addPage(const QString &id, const QString &templateName, int redirection,
                      InsertMode mode)
{
    LOG_DEBUG(lcPageMap, "addPage id={} template={} redirection={} mode={})", id, templateName,
              redirection, mode);
    insertPage(pageCount(), id, templateName, redirection, mode);
}

// An index equal to pageCount() appends. An empty template name or a redirection of -1 leaves its
// register unstamped, and toJson then omits it.
void PageMap::insertPage(int index, const QString &id, const QString &templateName, int redirection,
                         InsertMode mode)
{
    LOG_DEBUG(lcPageMap, "insertPage index={} id={} template={} redirection={} author={} mode={})",
              index, id, templateName, redirection, m_authorUuid, mode);
    if (index < 0 || index > pageCount()) {
        LOG_WARNING(lcPageMap, "Invalid insert index {} size={}", index, pageCount());
        return;
    }
    if (!entry::acceptPageId(id, "page map"))
        return;
    auto page = std::make_shared<PageData>(id);
    if (!templateName.isEmpty())
        page->templateName.set(templateName, m_author);
    if (redirection != -1)
        page->redir.set(redirection, m_author);
    if (!m_pages.insert(page, static_cast<std::size_t>(index)))
        return;
    if (mode == InsertMode::Recovered)
        return;
    // A normal insert raises its stamps by one, while a recovered insert has returned above with
    // the lower ones. So when both exist for the same page, the normal insert wins the merge. This
    // must follow m_pages.insert, which gives the page its position, and the test keeps unwritten
    // registers at counter 0.
    for (crdt::Id *timestamp :
         {&page->templateName.timestamp, &page->redir.timestamp, &page->position.timestamp}) {
        if (timestamp->counter() != 0)
            *timestamp = *timestamp + 1;
    }
}

void PageMap::deletePage(int index)
{
    LOG_DEBUG(lcPageMap, "deletePage pageno={})", index);
    const PagePointer page = pageAt(index);
    if (!page)
        return;
    // The page object lives on as a deleted page, so its loaded content has to be let go
    // explicitly.
    page->loadedPage.reset();
    m_pages.remove(static_cast<std::size_t>(index));
}

// Takes an id because indices count visible pages only.
bool PageMap::restorePage(const QString &id)
{
    LOG_DEBUG(lcPageMap, "restorePage id={}", id);
    return m_pages.restore(id);
}

void PageMap::movePages(const QList<int> &indices, int insertIndex)
{
    if (indices.isEmpty())
        return;
    LOG_DEBUG(lcPageMap, "movePages num pges={} insertIndex={}", indices.size(), insertIndex);
    if (insertIndex < 0 || insertIndex > pageCount())
        return;
    // Widened with their sign, negative indices become too large and refuse the move.
    std::vector<std::size_t> wide;
    wide.reserve(static_cast<std::size_t>(indices.size()));
    for (int index : indices)
        wide.push_back(static_cast<std::size_t>(static_cast<std::int64_t>(index)));
    m_pages.move(std::move(wide), static_cast<std::size_t>(insertIndex));
}

// Fits the pages to a source that now has newCount pages. When inserted pages are kept, they do
// not count towards newCount and are moved to the same relative place. Example: source pages 0 and
// 1, an inserted page, then 2 and 3, with an original count of 4, give place 2/4 = 0.5. For
// newCount 2, pages 2 and 3 are removed and the inserted page goes to 2 * 0.5 = 1, between 0 and
// 1.
void PageMap::resizePages(int newCount, bool keepInsertedPages)
{
    // Inserted pages (redirection < 0) with their place relative to the source pages.
    std::vector<std::pair<QString, double>> inserted;
    std::vector<int> doomed;
    int sourcePages = 0;
    const int original = m_original.value;
    for (int i = 0; i < pageCount(); ++i) {
        if (keepInsertedPages && redirectionAt(i) < 0) {
            // Without a positive original count there is nothing to divide by; place 0 sends the
            // page to the front.
            const double place = original > 0 ? double(sourcePages) / original : 0.0;
            inserted.emplace_back(pageIdAt(i), place);
        } else if (++sourcePages > newCount) {
            doomed.push_back(i);
        }
    }
    // New source pages continue the numbering: an original count of 3 and a newCount of 5 add
    // redirections 3 and 4. They are appended at the end, so the indices collected in doomed still
    // hold.
    const int base = keepInsertedPages ? std::max(original, 0) : pageCount();
    for (int k = base; k < newCount; ++k)
        addPage(entry::createUuidString(), QString(), keepInsertedPages ? k : -1,
                InsertMode::Normal);
    // From the last to the first, so the indices not yet removed stay valid.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        m_pages.remove(static_cast<std::size_t>(*it));

    auto putBack = [this, newCount](const std::pair<QString, double> &page) {
        const double scaled = newCount * page.second;
        // Rounds halves away from zero: a newCount of 3 and a place of 0.5 give 1.5, which becomes
        // 2. The clamp below covers places above 1, which arise when there are more source pages
        // than the original count says.
        const double rounded = std::trunc(scaled >= 0 ? scaled + 0.5 : scaled - 0.5);
        const int m = static_cast<int>(std::clamp(rounded, 0.0, double(newCount)));
        // The index before which m source pages lie.
        int seenInserted = 0;
        int i = 0;
        while (i < seenInserted + m && i < pageCount()) {
            if (redirectionAt(i) < 0)
                ++seenInserted;
            ++i;
        }
        const int target = std::min(seenInserted + m, pageCount());
        // Looked up by id each time, because the removals and earlier moves have shifted the
        // indices.
        const int from = indexOf(page.first);
        // Already in its place: a move would only give it a new stamp.
        if (target == from || target == from + 1)
            return;
        m_pages.move({static_cast<std::size_t>(from)}, static_cast<std::size_t>(target));
    };
    if (newCount < base)
        std::for_each(inserted.begin(), inserted.end(), putBack);
    else
        std::for_each(inserted.rbegin(), inserted.rend(), putBack);
    // Every load of a document's worker comes here with the count the source has had all
    // along: a new stamp on the same count would make that load an edit of the page map
    // (stored, newer than the cloud's, and a new time on the document).
    if (m_original.value != newCount)
        m_original.set(newCount, m_author);
}

// Makes the current pages the new source: with 5 pages and an original count of 3, the count
// becomes 5 and the redirections 0 to 4, so resizePages no longer sees any page as inserted. Equal
// counts return early and leave the redirections as they are.
void PageMap::resetRedirections()
{
    if (m_original.value == pageCount())
        return;
    m_original.set(pageCount(), m_author);
    for (int i = 0; i < pageCount(); ++i)
        pageAt(i)->redir.set(i, m_author);
}

// Stores the page's id rather than its index, so the mark follows the page when others are moved
// or inserted. A bad index keeps the old mark, and in an empty map even 0 is refused.
void PageMap::setLastOpenedPage(int index)
{
    if (index < 0 || index >= pageCount()) {
        LOG_DEBUG(lcPageMap, "Invalid last page={} size={}", index, pageCount());
        return;
    }
    m_lastOpened.set(pageIdAt(index), m_author);
}

void PageMap::setModifiedTime(const QString &id, qint64 time)
{
    const PagePointer page = findPage(id);
    if (!page) {
        LOG_WARNING(lcPageMap, "Unknown page id {} when setting modified time", id);
        return;
    }
    // A plain value without a stamp, unlike the registers. It is set even to an earlier time,
    // whereas loading a page goes through takeLaterModification.
    page->modified = time;
}

void PageMap::setTemplate(int index, const QString &name)
{
    if (const PagePointer page = pageAt(index))
        page->templateName.set(name, m_author);
}

void PageMap::setRedirection(int index, int redirection)
{
    if (const PagePointer page = pageAt(index))
        page->redir.set(redirection, m_author);
}

// Position and time are separate registers, stamped one after the other, and each is merged on its
// own. The time is UTC text in whole seconds.
void PageMap::setVerticalScroll(int index, double y)
{
    const PagePointer page = pageAt(index);
    if (!page)
        return;
    page->verticalScroll.set(y, m_author);
    page->scrollTime.set(QDateTime::currentDateTimeUtc().toString(Qt::ISODate), m_author);
}
