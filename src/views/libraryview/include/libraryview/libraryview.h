#pragma once

// One view of the library for the navigator's QML: the entries of a folder (or of its whole
// subtree), filtered by kind, pin, tags and date windows and put in one of six orders,
// published as a flat list of entry ids. QML reads the ids and fetches each entry itself.
// This base holds the bindings, the deferred updates and the filtering; the navigator and
// the search compute the lists.
//
// GUI thread only.

#include "library/library.h"

#include "entry/collection.h"
#include "entry/entry.h"
#include "entryfile/entry-id.h"

#include <QBasicTimer>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class LibraryView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList filterTags READ filterTags WRITE setFilterTags NOTIFY filterTagsChanged)
    Q_PROPERTY(
        pefm::libs::library::Library *library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(entry::Id rootDirectoryId READ rootDirectoryId NOTIFY rootDirectoryChanged)
    Q_PROPERTY(Filters filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(SortOrder sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)
    Q_PROPERTY(QStringList entryIds READ entryIds NOTIFY entryIdsChanged)
    Q_PROPERTY(entry::Id currentDirectoryId READ currentDirectoryId WRITE setCurrentDirectoryId
                   NOTIFY currentDirectoryChanged)
    Q_PROPERTY(Collection *currentDirectory READ currentDirectory NOTIFY currentDirectoryChanged)
    Q_PROPERTY(
        int updateInterval READ updateInterval WRITE setUpdateInterval NOTIFY updateIntervalChanged)
    Q_PROPERTY(bool ignoreParent READ ignoreParent WRITE setIgnoreParent NOTIFY ignoreParentChanged)

public:
    enum class SortOrder {
        LastModifiedDate = 0,
        Size = 1,
        Alphabetically = 2,
        RecentlyOpenedDate = 3,
        FileSize = 4,
        DateCreated = 5,
    };
    Q_ENUM(SortOrder)

    enum Filter {
        None = 0,
        NativeDocuments = 1,
        Collections = 2,
        PDFs = 4,
        Ebooks = 8,
        Pinned = 16,
        Trashed = 32,
        ThirdParty = 64,
        Tags = 128,
        ExcludeArchived = 256,
        ThisWeek = 512,
        LastWeek = 1024,
        RestOfThisMonth = 2048,
        LastMonth = 4096,
        RestOfThisYear = 8192,
        LastYear = 16384,
        ImportedDocuments = PDFs | Ebooks,
        Documents = NativeDocuments | PDFs | Ebooks,
        AllEntries = Documents | Collections,
    };
    Q_DECLARE_FLAGS(Filters, Filter)
    Q_FLAG(Filters)

    // The lengths of the date windows, in seconds.
    static constexpr qint64 WeekSeconds = 604800;
    static constexpr qint64 MonthSeconds = 2629746;
    static constexpr qint64 YearSeconds = 31556952;

    using EntryList = QList<std::shared_ptr<Entry>>;
    // The current time in milliseconds since 1970; tests set their own.
    using Clock = std::function<qint64()>;

    explicit LibraryView(QObject *parent = nullptr);
    ~LibraryView() override;

    QStringList filterTags() const { return m_filterTags; }
    pefm::libs::library::Library *library() const { return m_library; }
    entry::Id rootDirectoryId() const { return m_rootDirectoryId; }
    Filters filter() const { return m_filter; }
    void setFilter(Filters filter);
    SortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(SortOrder order);
    QStringList entryIds();
    entry::Id currentDirectoryId() const { return m_currentDirectoryId; }
    void setCurrentDirectoryId(const entry::Id &id);
    Collection *currentDirectory() const;
    int updateInterval() const { return m_updateInterval; }
    void setUpdateInterval(int milliseconds);
    bool ignoreParent() const { return m_ignoreParent; }
    void setIgnoreParent(bool ignoreParent);
    void setLibrary(pefm::libs::library::Library *library);

    void setClock(Clock clock) { m_clock = std::move(clock); }
    const QList<entry::Id> &idList() const { return m_ids; }

public Q_SLOTS:
    void scheduleUpdateEntries();
    void scheduleUpdateRootDirectoryId();
    bool isUpdateRequested() const;
    QJsonArray entryIdsWithExtraInfo() const;
    void updateNow();
    void setFilterTags(QStringList tags);

Q_SIGNALS:
    void entryIdsChanged();
    void filterChanged();
    void rootDirectoryChanged();
    void sortOrderChanged();
    void currentDirectoryChanged();
    void updateIntervalChanged();
    void ignoreParentChanged();
    void filterTagsChanged(QStringList tags);
    void libraryChanged();

protected:
    virtual void updateEntries();
    void timerEvent(QTimerEvent *event) override;

    // Removes, in place, every entry that the filter (and a non-empty name term) refuses.
    void filterEntries(EntryList &entries, const QString &nameTerm) const;
    // Orders by the sort order, then empties the published list for the caller to refill.
    void sortEntries(EntryList &entries);
    void publishIds(const EntryList &entries);
    void clearIds();
    void truncateIds(qsizetype count);
    void setCurrentDirectoryIdQuietly(const entry::Id &id) { m_currentDirectoryId = id; }
    std::shared_ptr<Collection> collectionFor(const entry::Id &id) const;

private:
    void updateRootDirectoryId();
    void setRootDirectoryId(const entry::Id &id);
    bool passesDateWindows(const Entry &entry) const;

    entry::Id m_currentDirectoryId;
    entry::Id m_rootDirectoryId;
    QList<entry::Id> m_ids;
    QStringList m_idTexts;
    QPointer<pefm::libs::library::Library> m_library;
    Filters m_filter = None;
    SortOrder m_sortOrder = SortOrder::LastModifiedDate;
    bool m_ignoreParent = false;
    int m_updateInterval = 0;
    QBasicTimer m_entriesTimer;
    QBasicTimer m_rootTimer;
    QStringList m_filterTags;
    Clock m_clock;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(LibraryView::Filters)
