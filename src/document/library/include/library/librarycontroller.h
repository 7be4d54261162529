#pragma once

// The user's library commands that change entries: creating notebooks and the quick-notes
// notebook, copying documents, moving entries between folders, into the trash and back,
// deleting them from the trash, and writing one value of an entry (view settings, name,
// pin, "new" flag, tags). GUI thread only.
//
// Every change takes one level of each entry's lock, requires the entry to be locked and
// clean, marks it changed and gives the level back; the last level stores the entry and
// asks for its upload. Locks are taken parent or destination first, then the source, then
// a new entry, and always given back, the last taken first.

#include "library/slumberinhibit.h"

#include "entry/collection.h"
#include "entry/document.h"
#include "entry/locker.h"

#include "entryfile/entry-id.h"

#include "shared/tasktracker.h"

#include "pestd/expected.h"

#include <QJSValue>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QmlDocumentWrapper;

namespace pefm::libs::library {

class Library;

class LibraryController : public TaskTracker
{
    Q_OBJECT

public:
    explicit LibraryController(Library *library);
    ~LibraryController() override;

    const ISlumberInhibit *slumberInhibit() const { return &m_slumberInhibit; }

    // Creating and copying.
    Q_INVOKABLE entry::Id createDocument(entry::Id currentDirectoryId, QString visibleName,
                                         entry::Id uuid = {}, QString uuid_page = {});
    // A new notebook in the folder, into which the pages of the source then move; the id is
    // given at once, the callback called once the pages have moved.
    Q_INVOKABLE entry::Id createDocumentFromExisting(entry::Id currentDirectoryId,
                                                     QString visibleName, entry::Id sourceId,
                                                     QList<int> pages,
                                                     QJSValue callback = QJSValue());
    // Made on every call without a parent, so that QML owns it; null when there was none and
    // creating one failed.
    Q_INVOKABLE QmlDocumentWrapper *jotleafs();
    Q_INVOKABLE pestd::expected<entry::Id, std::string>
    cloneEntry(entry::Id docId, entry::Id collectionId, bool clean = false);

    // Moving, trashing, restoring and deleting; each is true when every id was handled.
    Q_INVOKABLE bool moveEntries(QList<entry::Id> ids, entry::Id collectionId);
    Q_INVOKABLE bool moveEntriesToTrash(QList<entry::Id> ids);
    Q_INVOKABLE bool restoreEntriesFromTrash(QList<entry::Id> ids);
    Q_INVOKABLE bool deleteEntries(QList<entry::Id> ids);

    // One value of one entry, and the two document tasks that load a table of contents and
    // open a document with a password.
    Q_INVOKABLE bool loadTableOfContents(entry::Id docId);
    Q_INVOKABLE bool setLastOpenedPage(entry::Id docId, int page);
    Q_INVOKABLE bool setOrientation(entry::Id docId, Qt::Orientation orientation);
    Q_INVOKABLE bool setCoverPageNumber(entry::Id docId, int coverPageNumber);
    // The password goes only to the task; it is neither logged nor kept here.
    Q_INVOKABLE bool unlockWithPassword(entry::Id docId, QString password);
    Q_INVOKABLE bool setScrollPosition(entry::Id docId, int pageNumber, double position);
    Q_INVOKABLE bool setZoomMode(entry::Id docId, int mode);
    Q_INVOKABLE bool setCustomZoomFit(entry::Id docId, double scale, QPointF center,
                                      QSizeF pageSize);
    Q_INVOKABLE bool setVisibleName(entry::Id entryId, QString name);
    Q_INVOKABLE bool setPinned(entry::Id entryId, bool pinned);
    Q_INVOKABLE bool togglePinned(QList<entry::Id> ids);
    Q_INVOKABLE bool clearIsNew(entry::Id entryId);
    Q_INVOKABLE bool setEntryTags(entry::Id id, QStringList tags, QStringList keepTags);
    Q_INVOKABLE bool setPageTags(entry::Id id, QList<int> pages, QStringList tags,
                                 QStringList keepTags);
    Q_INVOKABLE QStringList tagsForPage(entry::Id id, int pageNumber);

Q_SIGNALS:
    void entryMoved(QString entryId);

private:
    using MoveResult = pestd::expected<void, std::string>;

    bool isEditable(Entry &entry);
    // The root folder lives only in memory: it has no files, so nothing to lock or store,
    // and the entry lock refuses its empty id. Every other folder is locked as usual.
    bool isRoot(const Entry &entry) const;
    Locker<Collection> lockFolder(const std::shared_ptr<Collection> &folder);
    bool isFolderEditable(Collection &folder, bool warn);
    void handleJSCallback(QJSValue callback);
    bool hasEnoughFreeSpace() const;
    // False, said in the log and to the person, where a notebook cannot be made.
    bool mayCreateDocument();
    std::shared_ptr<Collection> collection(const entry::Id &id);
    std::shared_ptr<Document> document(const entry::Id &id);

    entry::Id createDocument(std::shared_ptr<Collection> parent, const QString &visibleName,
                             const entry::Id &uuid, const QString &uuid_page);
    // Fills both lockers, or leaves both empty and gives false.
    bool lockForClone(const std::shared_ptr<Document> &source,
                      const std::shared_ptr<Collection> &destination, Locker<Document> &sourceLock,
                      Locker<Collection> &destinationLock);
    void addClonedEntry(const std::shared_ptr<Collection> &destination,
                        const std::shared_ptr<Document> &copy);

    MoveResult moveEntry(const entry::Id &entryId, const entry::Id &targetId);
    MoveResult moveEntryToTrash(const entry::Id &entryId);
    MoveResult restoreEntryFromTrash(const entry::Id &entryId);
    MoveResult moveEntry_helper(const entry::Id &entryId, const entry::Id &targetId, bool touch);
    QList<entry::Id> filterEntries(const QList<entry::Id> &ids,
                                   const std::function<bool(std::shared_ptr<Entry>)> &function);

    // The shape of the single-value setters: look up, refuse a missing or uneditable entry,
    // write under one lock level.
    bool changeEntry(const std::shared_ptr<Entry> &entry, const char *missingWarning,
                     const std::function<bool(Entry &)> &write);

    Library *m_library;
    controller::SlumberInhibit m_slumberInhibit;
};

} // namespace pefm::libs::library
