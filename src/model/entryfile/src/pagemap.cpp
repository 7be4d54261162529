// The page map's records, copies and queries.

#include "entryfile/pagemap.h"

#include "entryfile-log.h"

#include <QDateTime>

#include <algorithm>

// Moves the modification time forward only, and reports whether it moved. With modified at 500, a
// time of 300 gives later = 500, which equals the stored value, so the result is false; a time of
// 700 is stored and gives true. With nothing stored yet, zero or a negative time is refused and
// modified stays empty.
bool PageMap::PageData::takeLaterModification(qint64 time)
{
    const qint64 later = modified ? std::max(*modified, time) : time;
    if (later <= 0 || (modified && *modified == later))
        return false;
    modified = later;
    return true;
}

// The base class merges its part first; the page's own registers follow only when other is a
// PageData, and for another item type the base result is returned as it stands. The other page is
// read, not changed.
PageMap::PageData::MergeItemResult PageMap::PageData::merge(const std::shared_ptr<ListItem> &other,
                                                            const crdt::UuidIndexMap &authors)
{
    MergeItemResult result = ListItem::merge(other, authors);
    const auto *page = dynamic_cast<const PageData *>(other.get());
    if (!page)
        return result;
    // Every register is merged: no short-circuit may skip one.
    const bool redirection = redir.merge(page->redir, authors);
    const bool name = templateName.merge(page->templateName, authors);
    const bool scroll = verticalScroll.merge(page->verticalScroll, authors);
    const bool time = scrollTime.merge(page->scrollTime, authors);
    // The stored time is tested first, so a page without one leaves this page's time alone.
    const bool modification = page->modified && takeLaterModification(*page->modified);
    result.dataChanged = redirection || name || scroll || time || modification;
    // For a key that both pages hold, the other page's value replaces this one; keys found only
    // here stay.
    for (auto it = page->extra.constBegin(); it != page->extra.constEnd(); ++it)
        extra.insert(it.key(), it.value());
    return result;
}

// An item of another type is never equal. The use count and the loaded page are left out of the
// comparison, so two pages that differ only in those count as equal.
bool PageMap::PageData::equals(const ListItem &other) const
{
    const auto *page = dynamic_cast<const PageData *>(&other);
    return page && ListItem::equals(other) && redir == page->redir
        && templateName == page->templateName && verticalScroll == page->verticalScroll
        && scrollTime == page->scrollTime && modified == page->modified;
}

std::shared_ptr<PageMap::PageList::ListItem> PageMap::PageData::clone() const
{
    auto copy = std::make_shared<PageData>(key);
    copy->position = position;
    copy->deleted = deleted;
    copy->redir = redir;
    copy->templateName = templateName;
    return copy;
}

PageMap::PageMap() : m_pages(m_authors) { }

// Delegating first means that the author table and the page list exist before setAuthor works on
// them.
PageMap::PageMap(const crdt::Uuid &author) : PageMap()
{
    setAuthor(author);
}

// The page list is handed this map's own m_authors, not the table of the map being copied. The
// table therefore has to be declared before m_pages in the class, since members are built in
// declaration order.
PageMap::PageMap(const PageMap &other)
    : m_authors(other.m_authors),
      m_author(other.m_author),
      m_authorUuid(other.m_authorUuid),
      m_pages(other.m_pages, m_authors),
      m_original(other.m_original),
      m_lastOpened(other.m_lastOpened),
      m_extra(other.m_extra)
{ }

PageMap &PageMap::operator=(const PageMap &other)
{
    if (this == &other)
        return *this;
    // The author table is replaced before the list is rebuilt, because the new list is constructed
    // with it. m_author is an index into that table, so the two have to be taken over together.
    m_authors = other.m_authors;
    m_author = other.m_author;
    m_authorUuid = other.m_authorUuid;
    m_pages = PageList(other.m_pages, m_authors);
    m_original = other.m_original;
    m_lastOpened = other.m_lastOpened;
    m_extra = other.m_extra;
    return *this;
}

// The table moves first and the list is then built on its new home, as in the copy constructor.
// The index m_author can be copied as it is because the whole table comes along.
PageMap::PageMap(PageMap &&other) noexcept
    : m_authors(std::move(other.m_authors)),
      m_author(other.m_author),
      m_authorUuid(other.m_authorUuid),
      m_pages(std::move(other.m_pages), m_authors),
      m_original(std::move(other.m_original)),
      m_lastOpened(std::move(other.m_lastOpened)),
      m_extra(std::move(other.m_extra))
{ }

PageMap &PageMap::operator=(PageMap &&other) noexcept
{
    if (this == &other)
        return *this;
    m_authors = std::move(other.m_authors);
    m_author = other.m_author;
    m_authorUuid = other.m_authorUuid;
    m_pages = PageList(std::move(other.m_pages), m_authors);
    m_original = std::move(other.m_original);
    m_lastOpened = std::move(other.m_lastOpened);
    m_extra = std::move(other.m_extra);
    return *this;
}

PageMap::~PageMap() = default;

// Keeps three things in step: the uuid, its index in m_authors, and the local author that the page
// list uses. Setting one of them alone would leave the list working under another author than the
// map reports.
void PageMap::setAuthor(const crdt::Uuid &uuid)
{
    m_authorUuid = uuid;
    m_author = m_authors.indexOf(uuid);
    m_pages.setLocalAuthor(m_author);
}

// Gives null for an index outside 0 to pageCount() - 1, which the other index-based methods rely
// on instead of checking the range themselves. The cast is unchecked, so the list must hold
// nothing but PageData items.
PageMap::PagePointer PageMap::pageAt(int index) const
{
    if (index < 0 || index >= pageCount())
        return nullptr;
    return std::static_pointer_cast<PageData>(m_pages.at(static_cast<std::size_t>(index)));
}

PageMap::PagePointer PageMap::findPage(const QString &id) const
{
    return std::static_pointer_cast<PageData>(m_pages.find(id));
}

QString PageMap::pageIdAt(int index) const
{
    const PagePointer page = pageAt(index);
    return page ? page->key : QString();
}

// The list answers with its size when it has no such id; that is turned into -1 here, the value
// that lastOpenedPage passes on.
int PageMap::indexOf(const QString &id) const
{
    const std::size_t index = m_pages.indexOf(id);
    return index == m_pages.size() ? -1 : static_cast<int>(index);
}

// Walks the visible pages in list order, as templates() and redirections() do. Entry i of the
// three results therefore describes the same page as long as the map does not change between the
// calls.
QList<QString> PageMap::pageIds() const
{
    QList<QString> ids;
    ids.reserve(pageCount());
    for (const auto &item : m_pages.visible())
        ids.append(item->key);
    return ids;
}

QList<QString> PageMap::templates() const
{
    QList<QString> names;
    names.reserve(pageCount());
    for (const auto &item : m_pages.visible())
        names.append(static_cast<const PageData &>(*item).templateName.value);
    return names;
}

QList<int> PageMap::redirections() const
{
    QList<int> redirections;
    redirections.reserve(pageCount());
    for (const auto &item : m_pages.visible())
        redirections.append(static_cast<const PageData &>(*item).redir.value);
    return redirections;
}

QString PageMap::templateAt(int index) const
{
    const PagePointer page = pageAt(index);
    return page ? page->templateName.value : QString();
}

int PageMap::redirectionAt(int index) const
{
    const PagePointer page = pageAt(index);
    return page ? page->redir.value : -1;
}

QList<QString> PageMap::deletedPageIds() const
{
    const std::vector<QString> deleted = m_pages.deletedValues();
    return QList<QString>(deleted.begin(), deleted.end());
}

// A timestamp counter of 0 means that the register was never written, so its value is not looked
// up. The result is also -1 when the page last opened can't be found in the list.
int PageMap::lastOpenedPage() const
{
    if (m_lastOpened.timestamp.counter() == 0)
        return -1;
    return indexOf(m_lastOpened.value);
}

// Empty both for an unknown id and for a known page that has no modification time; a caller who
// must tell them apart has to look the page up.
std::optional<qint64> PageMap::modifiedTime(const QString &id) const
{
    const PagePointer page = findPage(id);
    return page ? page->modified : std::nullopt;
}

std::optional<double> PageMap::verticalScrollAt(int index) const
{
    const PagePointer page = pageAt(index);
    if (!page || page->verticalScroll.timestamp.counter() == 0)
        return std::nullopt;
    // A time that does not parse is an invalid date, which counts as no days at all.
    const QDateTime set = QDateTime::fromString(page->scrollTime.value, Qt::ISODate);
    // daysTo counts calendar days, not spans of 24 hours. A scroll set on the 1st is still
    // returned on the 8th (7 days) and no longer on the 9th (8 days). A time in the future gives a
    // negative count and is returned too.
    if (set.daysTo(QDateTime::currentDateTimeUtc()) > 7)
        return std::nullopt;
    return page->verticalScroll.value;
}

// Counts one more user of the page and returns it; an unknown id gives null and counts nothing. A
// successful call is balanced by one releaseRetain.
PageMap::PagePointer PageMap::retainPage(const QString &id)
{
    const PagePointer page = findPage(id);
    if (page)
        ++page->cacheCount;
    return page;
}

// True only for the call that takes the count from 1 to 0, so a caller can act on the last
// release. False covers an unknown page, a count already at 0, which is never taken below it, and
// a page with users left.
bool PageMap::releaseRetain(const QString &id)
{
    const PagePointer page = findPage(id);
    if (!page || page->cacheCount <= 0)
        return false;
    return --page->cacheCount == 0;
}

int PageMap::cacheCount(const QString &id) const
{
    const PagePointer page = findPage(id);
    return page ? page->cacheCount : 0;
}

bool PageMap::isPageCached(int index) const
{
    const PagePointer page = pageAt(index);
    return page && page->cacheCount > 0;
}

// Null for an index out of range and for a page with nothing loaded. The loaded page is
// independent of cacheCount: the last releaseRetain does not drop it, the releaseLoadedPage
// methods do.
std::shared_ptr<Page> PageMap::loadedPageAt(int index) const
{
    const PagePointer page = pageAt(index);
    return page ? page->loadedPage : nullptr;
}

// For an index out of range nothing is stored, and the reference passed in is given up when the
// call returns.
void PageMap::setLoadedPageAt(int index, std::shared_ptr<Page> loaded)
{
    if (const PagePointer page = pageAt(index))
        page->loadedPage = std::move(loaded);
}

void PageMap::releaseLoadedPage(const QString &id)
{
    if (const PagePointer page = findPage(id))
        page->loadedPage.reset();
}

void PageMap::releaseLoadedPageAt(int index)
{
    if (const PagePointer page = pageAt(index))
        page->loadedPage.reset();
}
