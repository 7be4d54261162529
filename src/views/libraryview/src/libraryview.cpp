/*
 * Runs the machinery that the library views share. Setters and library signals start one of two
 * timers, and timerEvent then recomputes the entry list or the root directory id. A derived
 * updateEntries gathers entries, filters, sorts and publishes them in that order, and emits
 * entryIdsChanged itself. Ids are kept as values, and their texts are built when QML asks for
 * them.
 */
#include "libraryview/libraryview.h"

#include "libraryview-log.h"
#include "libraryview/entryordering.h"

#include "entry/document.h"

#include "shared/log.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTimerEvent>

#include <algorithm>

// The category starts at info level, so its debug messages stay off until logging rules enable
// them.
Q_LOGGING_CATEGORY(lcLibraryView, "qz.library.view", QtInfoMsg)

namespace {

// Both ends of a window are inclusive; times are compared in whole seconds.
bool withinWindow(qint64 seconds, qint64 nowSeconds, qint64 newest, qint64 oldest)
{
    // newest and oldest are ages in seconds. For LastWeek they are 604800 and 1209600, so an age
    // of exactly 604800 passes here and under ThisWeek as well.
    return seconds >= nowSeconds - oldest && seconds <= nowSeconds - newest;
}

QString debugTextOfFilters(LibraryView::Filters filters)
{
    QString text;
    // The temporary QDebug is destroyed at the end of this statement, so the text is complete when
    // it is returned.
    QDebug(&text).nospace() << filters;
    return text;
}

QString debugTextOfSortOrder(LibraryView::SortOrder order)
{
    QString text;
    QDebug(&text).nospace() << order;
    return text;
}

} // namespace

LibraryView::LibraryView(QObject *parent) : QObject(parent)
{
    connect(this, &LibraryView::filterChanged, this, &LibraryView::scheduleUpdateEntries);
    connect(this, &LibraryView::sortOrderChanged, this, &LibraryView::scheduleUpdateEntries);
    connect(this, &LibraryView::ignoreParentChanged, this, &LibraryView::scheduleUpdateEntries);
    connect(this, &LibraryView::currentDirectoryChanged, this, &LibraryView::scheduleUpdateEntries);
    // A new directory can lie under another root, so it starts both timers.
    connect(this, &LibraryView::currentDirectoryChanged, this,
            &LibraryView::scheduleUpdateRootDirectoryId);
}

LibraryView::~LibraryView() = default;

// As in the other setters with this check, an unchanged value returns before the signal, so it
// triggers no update and cannot keep a two-way binding running.
void LibraryView::setFilter(Filters filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    LOG_DEBUG(lcLibraryView, "Changed filter to {}", debugTextOfFilters(filter));
    Q_EMIT filterChanged();
}

void LibraryView::setSortOrder(SortOrder order)
{
    if (order == m_sortOrder)
        return;
    m_sortOrder = order;
    LOG_DEBUG(lcLibraryView, "Changed sort order {}", debugTextOfSortOrder(order));
    Q_EMIT sortOrderChanged();
}

void LibraryView::setCurrentDirectoryId(const entry::Id &id)
{
    if (id == m_currentDirectoryId)
        return;
    m_currentDirectoryId = id;
    LOG_DEBUG(lcLibraryView, "Changed current directory to {}", id);
    Q_EMIT currentDirectoryChanged();
}

void LibraryView::setIgnoreParent(bool ignoreParent)
{
    if (ignoreParent == m_ignoreParent)
        return;
    m_ignoreParent = ignoreParent;
    Q_EMIT ignoreParentChanged();
}

void LibraryView::setUpdateInterval(int milliseconds)
{
    if (milliseconds == m_updateInterval)
        return;
    m_updateInterval = milliseconds;
    // A pending update waits the full new interval from now. An idle timer stays idle, as nothing
    // was requested.
    if (m_entriesTimer.isActive())
        m_entriesTimer.start(m_updateInterval, this);
    if (m_rootTimer.isActive())
        m_rootTimer.start(m_updateInterval, this);
    Q_EMIT updateIntervalChanged();
}

void LibraryView::setFilterTags(QStringList tags)
{
    if (tags == m_filterTags)
        return;
    m_filterTags = tags;
    Q_EMIT filterTagsChanged(m_filterTags);
    // The constructor ties the list update to filterChanged and not to filterTagsChanged, so
    // changed tags have to emit both.
    Q_EMIT filterChanged();
}

void LibraryView::setLibrary(pefm::libs::library::Library *library)
{
    // Dropping the old connections first also keeps them from doubling when the same library is
    // set again. A library that was destroyed has already cleared the QPointer.
    if (m_library)
        disconnect(m_library, nullptr, this, nullptr);
    m_library = library;
    if (library) {
        connect(library, &pefm::libs::library::Library::changed, this,
                &LibraryView::scheduleUpdateEntries);
        connect(library, &pefm::libs::library::Library::statusChanged, this,
                &LibraryView::scheduleUpdateEntries);
        // Both calls do nothing without a library, so m_library has to be assigned before them.
        scheduleUpdateEntries();
        scheduleUpdateRootDirectoryId();
    }
    Q_EMIT libraryChanged();
}

// The texts are rebuilt only when the two sizes differ. Code that changes m_ids must therefore
// clear m_idTexts too: three ids replaced by three others would otherwise go on returning the old
// texts.
QStringList LibraryView::entryIds()
{
    if (m_idTexts.size() != m_ids.size()) {
        m_idTexts.clear();
        m_idTexts.reserve(m_ids.size());
        for (const entry::Id &id : std::as_const(m_ids))
            m_idTexts.append(QString::fromLatin1(id.data()));
    }
    return m_idTexts;
}

// Falls back to the root collection when the current id names no folder. The raw pointer does not
// keep the collection alive, since the shared pointer held here ends on return.
Collection *LibraryView::currentDirectory() const
{
    if (!m_library)
        return nullptr;
    if (const std::shared_ptr<Collection> collection = collectionFor(m_currentDirectoryId))
        return collection.get();
    return m_library->rootCollection();
}

// Empty without a library, and also when the id belongs to an entry that is not a folder.
std::shared_ptr<Collection> LibraryView::collectionFor(const entry::Id &id) const
{
    if (!m_library)
        return {};
    return std::dynamic_pointer_cast<Collection>(m_library->entry(id));
}

// A running timer is left alone, so a stream of changes cannot put the update off. With an
// interval of 100 ms, requests at 0 and 60 lead to one update at about 100.
void LibraryView::scheduleUpdateEntries()
{
    if (m_library && !m_entriesTimer.isActive())
        m_entriesTimer.start(m_updateInterval, this);
}

void LibraryView::scheduleUpdateRootDirectoryId()
{
    if (!m_library)
        return;
    LOG_DEBUG(lcLibraryView, "Update root directory id requested");
    // Unlike the entries timer, this one restarts with each request: requests at 0 and 60 with an
    // interval of 100 ms run at about 160.
    m_rootTimer.start(m_updateInterval, this);
}

bool LibraryView::isUpdateRequested() const
{
    return m_entriesTimer.isActive();
}

void LibraryView::timerEvent(QTimerEvent *event)
{
    const int timerId = event->timerId();
    // The library can disappear while a timer is pending. The timer that fired is then stopped and
    // nothing is computed.
    if (!m_library) {
        if (timerId == m_entriesTimer.timerId())
            m_entriesTimer.stop();
        else if (timerId == m_rootTimer.timerId())
            m_rootTimer.stop();
        else
            killTimer(timerId);
        return;
    }
    if (timerId == m_entriesTimer.timerId()) {
        // QBasicTimer repeats, so it is stopped here. Stopping before the update matters too: a
        // request made during updateEntries, as when the navigator finds its folder deleted, then
        // starts the timer afresh instead of being ignored.
        m_entriesTimer.stop();
        updateEntries();
    } else if (timerId == m_rootTimer.timerId()) {
        m_rootTimer.stop();
        updateRootDirectoryId();
    } else {
        QObject::timerEvent(event);
    }
}

// The root id is refreshed first because the search reads it in updateEntries. Without a library
// the root id is emptied and the entries are not recomputed.
void LibraryView::updateNow()
{
    m_rootTimer.stop();
    updateRootDirectoryId();
    if (!m_library)
        return;
    m_entriesTimer.stop();
    updateEntries();
}

void LibraryView::updateEntries()
{
    LOG_WARNING(lcLibraryView, "Calling updateEntries directly on LibraryView has no effect");
}

void LibraryView::updateRootDirectoryId()
{
    if (!m_library) {
        setRootDirectoryId({});
        return;
    }
    // The current directory itself serves as root when the walk meets no collection without a
    // parent.
    entry::Id candidate = m_currentDirectoryId;
    m_library->forEachAncestor(m_currentDirectoryId,
                               [&candidate](const std::shared_ptr<Collection> &collection) {
                                   if (!collection->parent())
                                       candidate = collection->id();
                               });
    setRootDirectoryId(candidate);
}

void LibraryView::setRootDirectoryId(const entry::Id &id)
{
    if (id == m_rootDirectoryId)
        return;
    m_rootDirectoryId = id;
    Q_EMIT rootDirectoryChanged();
}

// Several date flags must all hold. LastWeek with LastMonth refuses everything, as ages of 604800
// to 1209600 seconds and of 2629746 to 5259492 never meet.
bool LibraryView::passesDateWindows(const Entry &entry) const
{
    constexpr Filters dateFlags
        = Filters(ThisWeek | LastWeek | RestOfThisMonth | LastMonth | RestOfThisYear | LastYear);
    if (!(m_filter & dateFlags))
        return true;
    // An unset clock means the system time. The divisions below drop the milliseconds, so 1999 ms
    // counts as second 1.
    const qint64 nowMs = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
    const qint64 nowSeconds = nowMs / 1000;
    const qint64 seconds = entry.lastModified() / 1000;
    // The newest window has no upper bound: a time in the future still counts as this week.
    if (m_filter.testFlag(ThisWeek) && seconds < nowSeconds - WeekSeconds)
        return false;
    if (m_filter.testFlag(LastWeek)
        && !withinWindow(seconds, nowSeconds, WeekSeconds, 2 * WeekSeconds))
        return false;
    // This window starts where ThisWeek ends and covers ages from one week to one month.
    if (m_filter.testFlag(RestOfThisMonth)
        && !withinWindow(seconds, nowSeconds, WeekSeconds, MonthSeconds))
        return false;
    if (m_filter.testFlag(LastMonth)
        && !withinWindow(seconds, nowSeconds, MonthSeconds, 2 * MonthSeconds))
        return false;
    if (m_filter.testFlag(RestOfThisYear)
        && !withinWindow(seconds, nowSeconds, MonthSeconds, YearSeconds))
        return false;
    if (m_filter.testFlag(LastYear)
        && !withinWindow(seconds, nowSeconds, YearSeconds, 2 * YearSeconds))
        return false;
    return true;
}

void LibraryView::filterEntries(EntryList &entries, const QString &nameTerm) const
{
    // None lists nothing, rather than switching the filter off.
    if (m_filter == None) {
        entries.clear();
        return;
    }
    const Filters filter = m_filter;
    const auto refused = [&](const std::shared_ptr<Entry> &entry) {
        // An entry starts as refused and needs a kind flag that matches it. Pinned alone therefore
        // keeps nothing; it only narrows the kinds that are also set.
        bool keep = false;
        if (filter.testFlag(Collections) && entry->type() == Entry::Type::Collection)
            keep = !filter.testFlag(Pinned) || entry->isPinned();
        if (const auto *document = dynamic_cast<const Document *>(entry.get())) {
            const auto admitted = [&] { return !filter.testFlag(Pinned) || entry->isPinned(); };
            const Document::FileType type = document->fileType();
            if (type == Document::FileType::Notebook && filter.testFlag(NativeDocuments))
                keep = admitted();
            if (type == Document::FileType::Pdf && filter.testFlag(PDFs))
                keep = admitted();
            if (type == Document::FileType::Ebook && filter.testFlag(Ebooks))
                keep = admitted();
            // This comes after the kind checks so that it overrides them, even for a pinned
            // document.
            if (filter.testFlag(ExcludeArchived) && document->archived())
                keep = false;
        }
        if (keep && !passesDateWindows(*entry))
            keep = false;
        if (keep && filter.testFlag(Tags)) {
            // An entry has to carry all the filter tags: for tags a and b, one with a, b and c
            // passes and one with only a does not. An entry without tags is refused even when the
            // filter names none, a case in which all_of alone would accept it.
            const QStringList names = entry->tagNames();
            keep = !names.isEmpty()
                && std::all_of(m_filterTags.cbegin(), m_filterTags.cend(),
                               [&names](const QString &tag) { return names.contains(tag); });
        }
        if (keep && !nameTerm.isEmpty())
            keep = entry->visibleName().indexOf(nameTerm, 0, Qt::CaseInsensitive) >= 0;
        return !keep;
    };
    entries.removeIf(refused);
}

void LibraryView::sortEntries(EntryList &entries)
{
    libraryordering::sortEntries(entries, m_sortOrder);
    clearIds();
}

// No signal is sent from here, so a caller can still shorten the list before it announces the
// change.
void LibraryView::publishIds(const EntryList &entries)
{
    m_ids.clear();
    m_idTexts.clear();
    m_ids.reserve(entries.size());
    for (const std::shared_ptr<Entry> &entry : entries)
        m_ids.append(entry->id());
}

void LibraryView::clearIds()
{
    m_ids.clear();
    m_idTexts.clear();
}

// count must not be negative; LibrarySearch checks that before calling. The early return keeps
// resize from growing the list with empty ids.
void LibraryView::truncateIds(qsizetype count)
{
    if (m_ids.size() <= count)
        return;
    m_ids.resize(count);
    m_idTexts.clear();
}

QJsonArray LibraryView::entryIdsWithExtraInfo() const
{
    QJsonArray array;
    if (!m_library)
        return array;
    for (const entry::Id &id : m_ids) {
        const std::shared_ptr<Entry> entry = m_library->entry(id);
        // Ids whose entry is gone or trashed are skipped, so the array can be shorter than the id
        // list and its indexes need not match.
        if (!entry || entry->isTrashed())
            continue;
        array.append(QJsonObject {
            {QStringLiteral("documentId"), QString::fromLatin1(id.data())},
            {QStringLiteral("timestamp"), entry->lastModified()},
            {QStringLiteral("title"), entry->visibleName()},
        });
    }
    return array;
}
