// Every entry signal the library relays, what it becomes, and on which thread: the wiring
// is made by method index, which checks no signatures at run time and queues the arguments
// by their registered types.

#include "library-test-support.h"

#include "testsupport/qstring-print.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <functional>
#include <thread>

using namespace pefm::libs::library;
using ChangedType = pefm::libs::navigation::Entity::ChangedType;
using Locality = pefm::libs::navigation::ISelectiveSync::Locality;
using librarytest::LibraryTest;

namespace {

// Has to cut ids to the same length as the entityChanged text in the recorder below, or the
// expected texts would not match.
QString shortId(const entry::Id &id)
{
    return id.toString().left(8);
}

// Every library signal an entry's relay feeds, as one ordered list of short texts.
class WiringRecorder
{
public:
    explicit WiringRecorder(Library &library)
    {
        QObject::connect(&library, &Library::entityChanged, &library,
                         [this](const pefm::libs::navigation::EntityId &id, ChangedType type) {
                             // A kind outside these three is written as "Other", so that it fails
                             // the comparison with its row instead of being lost.
                             const char *kind = type == ChangedType::Edited ? "Edited"
                                 : type == ChangedType::Moved               ? "Moved"
                                 : type == ChangedType::TrashState          ? "TrashState"
                                                                            : "Other";
                             // A page's entity id begins with its document's id and is longer than
                             // the 36 characters of a plain UUID. Both therefore share the eight
                             // characters, and "/page" tells them apart.
                             add(QStringLiteral("entity ") + id.toString().left(8)
                                 + (id.toString().size() > 36 ? QStringLiteral("/page") : QString())
                                 + u' ' + QLatin1String(kind));
                         });
        record(library, &Library::changed, "changed");
        record(library, &Library::tagsChanged, "tags");
        QObject::connect(&library, &Library::entryTimestampModified, &library,
                         [this](const std::shared_ptr<Entry> &entry) {
                             add(QStringLiteral("timestamp ") + shortId(entry->id()));
                         });
        recordId(library, &Library::statusChanged, "status");
        recordId(library, &Library::syncProgressChanged, "syncProgress");
        recordId(library, &Library::exportProgressChanged, "exportProgress");
        recordId(library, &Library::downloadingChanged, "downloading");
        recordId(library, &Library::downloadCompleted, "downloaded");
        recordId(library, &Library::entryUploadRequested, "upload");
        recordId(library, &Library::entryDownloadRequested, "downloadRequest");
        recordId(library, &Library::entryLockContested, "contested");
        QObject::connect(&library, &Library::entryConflictingFiles, &library,
                         [this](const entry::Id &id, const QStringList &files) {
                             add(QStringLiteral("conflicting ") + shortId(id) + u' '
                                 + files.join(u','));
                         });
        QObject::connect(&library, &Library::requestEntryLocality, &library,
                         [this](const entry::Id &id, Locality locality) {
                             // The enum is written as its number, so RemoteOnly reads as 1 and
                             // Cached as 4 in the expected texts.
                             add(QStringLiteral("locality ") + shortId(id) + u' '
                                 + QString::number(static_cast<int>(locality)));
                         });
        QObject::connect(&library, &Library::entryHasPendingStoreLines, &library,
                         [this](const entry::Id &id, bool pending) {
                             add(QStringLiteral("pending ") + shortId(id) + u' '
                                 + QString::number(pending));
                         });
        QObject::connect(&library, &Library::cleanupStaleResourcesCompleted, &library,
                         [this](const entry::Id &id, bool success) {
                             add(QStringLiteral("staleDone ") + shortId(id) + u' '
                                 + QString::number(success));
                         });
    }

    // An entry signal may raise others of the same entry (a time change changes its time
    // text): the same event told again at once counts once.
    QStringList take()
    {
        // Leaves the list empty, so that each row of a test is compared with its own events and
        // not with those of the row before.
        QStringList taken = std::exchange(events, {});
        // Merges neighbours only: Edited, Edited, changed becomes Edited, changed, while Edited,
        // changed, Edited stays as three. A repeat with something in between still fails the test.
        taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
        return taken;
    }
    // Open to the tests because they also need the raw list: to see that nothing has arrived yet,
    // or to count arrivals before repeats are merged.
    QStringList events;

private:
    void add(const QString &event) { events.append(event); }
    template<typename Signal>
    void record(Library &library, Signal signal, const char *text)
    {
        // Qt lets a slot take fewer arguments than the signal has, so this serves signals of any
        // signature. The lambda keeps the bare pointer, so the text must outlive the connection,
        // as the string literals passed above do.
        QObject::connect(&library, signal, &library, [this, text] { add(QLatin1String(text)); });
    }
    // For signals whose first argument is the entry's id; any further arguments are dropped.
    template<typename Signal>
    void recordId(Library &library, Signal signal, const char *text)
    {
        QObject::connect(&library, signal, &library, [this, text](const entry::Id &id) {
            add(QLatin1String(text) + u' ' + shortId(id));
        });
    }
};

class LibraryRelayWiringTest : public LibraryTest
{ };

// Raises each signal by hand instead of changing the entry, so that a row shows what the relays
// make of that signal and does not depend on when a setter chooses to emit it.
TEST_F(LibraryRelayWiringTest, EveryRelayedSignalBecomesTheLibrarysOwn)
{
    const entry::Id documentId = writeDocument();
    const entry::Id folderId = writeFolder();
    auto library = loadLibrary();
    const auto document = std::static_pointer_cast<Document>(library->entry(documentId));
    const auto folder = std::static_pointer_cast<Collection>(library->entry(folderId));
    // The static casts check no type. This only rules out an entry that was not loaded, before
    // either one is dereferenced.
    ASSERT_TRUE(document && folder);
    const QString d = shortId(documentId);
    const QString f = shortId(folderId);
    // Differs from the document's id on purpose: in the rows for contested locks and conflicting
    // files it shows that the signal's own argument is passed on, and not the id of the entry that
    // raised it.
    const entry::Id other(entry::createUuidString());
    const QString page = entry::createUuidString();
    const QString edited = "entity " + d + " Edited";

    struct Row
    {
        const char *name;
        // The lambdas refer to the local variables of the test, so the rows can be used only while
        // those exist.
        std::function<void()> emitSignal;
        QStringList expected;
    };
    Document &doc = *document;
    // The order within a row is part of the check. Where a signal has several relays, the entity
    // change comes first; entryTagsChanged is the exception, since one lambda sends the tags
    // signal and then the entity change. pageTagsChanged names the page alone, with no change for
    // the document itself. A download that ends gives one text more than one that begins.
    const std::vector<Row> rows = {
        {"parentIdChanged", [&] { Q_EMIT doc.parentIdChanged(); }, {"entity " + d + " Moved"}},
        {"isTrashedChanged",
         [&] { Q_EMIT doc.isTrashedChanged(); },
         {"entity " + d + " TrashState"}},
        {"isValidChanged", [&] { Q_EMIT doc.isValidChanged(); }, {edited}},
        {"syncProgressChanged",
         [&] { Q_EMIT doc.syncProgressChanged(); },
         {edited, "syncProgress " + d}},
        {"exportProgressChanged",
         [&] { Q_EMIT doc.exportProgressChanged(); },
         {edited, "exportProgress " + d}},
        {"subtextChanged", [&] { Q_EMIT doc.subtextChanged(); }, {edited}},
        {"progressTextChanged", [&] { Q_EMIT doc.progressTextChanged(); }, {edited}},
        {"lastModifiedTextChanged", [&] { Q_EMIT doc.lastModifiedTextChanged(); }, {edited}},
        {"thumbnailChanged", [&] { Q_EMIT doc.thumbnailChanged(); }, {edited}},
        {"lastModifiedChanged",
         [&] { Q_EMIT doc.lastModifiedChanged(); },
         {edited, "changed", "timestamp " + d}},
        {"visibleNameChanged", [&] { Q_EMIT doc.visibleNameChanged("n"); }, {edited}},
        {"excludedFromSyncChanged", [&] { Q_EMIT doc.excludedFromSyncChanged(); }, {edited}},
        {"isPinnedChanged", [&] { Q_EMIT doc.isPinnedChanged(); }, {edited, "changed"}},
        {"statusChanged", [&] { Q_EMIT doc.statusChanged(); }, {edited, "status " + d}},
        {"downloadingChanged true",
         [&] { Q_EMIT doc.downloadingChanged(true); },
         {edited, "downloading " + d}},
        {"downloadingChanged false",
         [&] { Q_EMIT doc.downloadingChanged(false); },
         {edited, "downloading " + d, "downloaded " + d}},
        {"exportCanceled", [&] { Q_EMIT doc.exportCanceled(); }, {edited}},
        {"entryTagsChanged", [&] { Q_EMIT doc.entryTagsChanged(); }, {"tags", edited}},
        {"isNewChanged", [&] { Q_EMIT doc.isNewChanged(true); }, {edited}},
        {"uploadRequested", [&] { Q_EMIT doc.uploadRequested(); }, {"upload " + d}},
        {"downloadRequested", [&] { Q_EMIT doc.downloadRequested(); }, {"downloadRequest " + d}},
        {"lockContested",
         [&] { Q_EMIT doc.lockContested(other); },
         {"contested " + shortId(other)}},
        {"conflictingFiles",
         [&] {
             Q_EMIT doc.conflictingFiles(other, {"a", "b"});
         },
         {"conflicting " + shortId(other) + " a,b"}},
        {"pageCountChanged", [&] { Q_EMIT doc.pageCountChanged(2, 1); }, {edited}},
        {"fileTypeChanged", [&] { Q_EMIT doc.fileTypeChanged(); }, {edited}},
        {"lockedByPasswordChanged", [&] { Q_EMIT doc.lockedByPasswordChanged(true); }, {edited}},
        {"pageTagsChanged",
         [&] { Q_EMIT doc.pageTagsChanged({page}); },
         {"tags", "entity " + d + "/page Edited"}},
        {"documentMetadataChanged", [&] { Q_EMIT doc.documentMetadataChanged(); }, {edited}},
        {"sizeInBytesChanged", [&] { Q_EMIT doc.sizeInBytesChanged(); }, {edited}},
        {"coverPageNumberChanged", [&] { Q_EMIT doc.coverPageNumberChanged(1); }, {edited}},
        {"lastOpenedChanged",
         [&] { Q_EMIT doc.lastOpenedChanged(); },
         {edited, "changed", "timestamp " + d}},
        {"localityRequested",
         [&] { Q_EMIT doc.localityRequested(documentId, Locality::RemoteOnly); },
         {"locality " + d + " 1"}},
        {"hasPendingStoreLines",
         [&] { Q_EMIT doc.hasPendingStoreLines(true); },
         {"pending " + d + " 1"}},
        {"cleanupStaleResourcesCompleted",
         [&] { Q_EMIT doc.cleanupStaleResourcesCompleted(documentId, true); },
         {"staleDone " + d + " 1"}},
        {"childrenChanged", [&] { Q_EMIT folder->childrenChanged(); }, {"entity " + f + " Edited"}},
    };
    // Made only after loading, so that the first row does not start with events of the load.
    WiringRecorder recorder(*library);
    for (const Row &row : rows) {
        row.emitSignal();
        // The stale clean-up's completion is always queued.
        QCoreApplication::processEvents();
        // Compares the whole list, so a relay that is missing, connected twice with other events
        // in between, or out of order fails, and the row's name says which signal it was.
        EXPECT_EQ(recorder.take(), row.expected) << row.name;
    }
}

// Emitted on another thread, a relay reaches the library's thread queued, with its
// arguments; a contested lock is told on the contesting thread itself.
TEST_F(LibraryRelayWiringTest, RelaysFromOtherThreadsArriveQueuedWithTheirArguments)
{
    const entry::Id documentId = writeDocument();
    auto library = loadLibrary();
    const auto document = std::static_pointer_cast<Document>(library->entry(documentId));
    ASSERT_TRUE(document);
    const QString d = shortId(documentId);
    const QString page = entry::createUuidString();
    Document &doc = *document;

    struct Row
    {
        const char *name;
        std::function<void()> emitSignal;
        QStringList expected;
    };
    // The rows cover different argument types: an id with a list of texts, an id with an enum, a
    // list alone and a flag. A queued call has to copy its arguments into an event, and the
    // expected texts show that they arrive unchanged.
    const std::vector<Row> rows = {
        {"conflictingFiles",
         [&] { Q_EMIT doc.conflictingFiles(documentId, {"x.remote"}); },
         {"conflicting " + d + " x.remote"}},
        {"localityRequested",
         [&] { Q_EMIT doc.localityRequested(documentId, Locality::Cached); },
         {"locality " + d + " 4"}},
        {"pageTagsChanged",
         [&] { Q_EMIT doc.pageTagsChanged({page}); },
         {"tags", "entity " + d + "/page Edited"}},
        {"downloadingChanged",
         [&] { Q_EMIT doc.downloadingChanged(false); },
         {"entity " + d + " Edited", "downloading " + d, "downloaded " + d}},
        {"hasPendingStoreLines",
         [&] { Q_EMIT doc.hasPendingStoreLines(false); },
         {"pending " + d + " 0"}},
    };
    WiringRecorder recorder(*library);
    for (const Row &row : rows) {
        // Joined before anything is checked, so the emission is over by then. This thread has not
        // run its event loop in the meantime, so an event that is already in the list can only
        // have come by a direct call.
        std::thread(row.emitSignal).join();
        EXPECT_TRUE(recorder.events.isEmpty()) << row.name << ": not queued";
        // Waits on the raw list, where repeats still count, as a single signal can give several
        // events: the end of a download has to bring three.
        EXPECT_TRUE(librarytest::waitUntil([&] {
            return recorder.events.size() >= row.expected.size();
        })) << row.name;
        EXPECT_EQ(recorder.take(), row.expected) << row.name;
    }

    // Stays null if the signal is never heard, which the first check after the join tells apart
    // from being heard on the wrong thread.
    QThread *toldOn = nullptr;
    // Direct as well, since the library lives on the test's thread: with the default connection
    // the lambda would be queued there and would report that thread, whatever the relay did.
    QObject::connect(
        library.get(), &Library::entryLockContested, library.get(),
        [&toldOn] { toldOn = QThread::currentThread(); }, Qt::DirectConnection);
    QThread *contesting = nullptr;
    // The join also makes both pointers safe to read here, as the other thread has finished
    // writing them.
    std::thread([&] {
        contesting = QThread::currentThread();
        Q_EMIT doc.lockContested(documentId);
    }).join();
    // No event loop runs between the emission and this line. A queued relay would still be
    // waiting, and the pointer would be null.
    EXPECT_NE(toldOn, nullptr);
    // The thread has ended by now, so the pointers are compared and never dereferenced.
    EXPECT_EQ(toldOn, contesting);
}

// A relay queued for an entry that the library purges before it arrives goes with the
// entry's wiring.
TEST_F(LibraryRelayWiringTest, APurgeDropsRelaysStillQueued)
{
    const entry::Id documentId = writeDocument();
    auto library = loadLibrary();
    const auto document = std::static_pointer_cast<Document>(library->entry(documentId));
    ASSERT_TRUE(document);
    WiringRecorder recorder(*library);
    // After the join the relay waits in the queue of the library's thread. The purge has to follow
    // before any event is processed, or there would be nothing left to drop.
    std::thread([&] { Q_EMIT document->conflictingFiles(documentId, {"x.remote"}); }).join();
    ASSERT_TRUE(library->purgeEntry(documentId));
    QCoreApplication::processEvents();
    // Looks for the queued relay alone, as the purge may raise library signals of its own.
    EXPECT_TRUE(recorder.events.filter("conflicting").isEmpty())
        << recorder.events.join(", ").toStdString();
}

// A listener of the announcement may take the entry out again: what is wired after the
// announcement is then not wired at all, to a relay that is gone.
TEST_F(LibraryRelayWiringTest, AnEntryPurgedWhileAnnouncedIsNotWiredFurther)
{
    auto library = loadLibrary();
    // The test's own pointer keeps the document alive after the purge, so that its signals can
    // still be raised below.
    const auto document
        = std::make_shared<Document>(entry::Id(entry::createUuidString()), root(), crdt::Uuid());
    // Takes the entry out in the middle of insertExistingEntry(), between the wiring made before
    // the announcement and the wiring that would follow it.
    QObject::connect(library.get(), &Library::entryAdded, library.get(),
                     [&](const entry::Id &id) { library->purgeEntry(id); });
    WiringRecorder recorder(*library);
    library->insertExistingEntry(document);
    // Confirms that the purge took place; otherwise the silence checked below would say nothing
    // about it.
    EXPECT_EQ(library->entry(document->id()), nullptr);
    // Throws away what the insertion and the purge themselves caused, so that only the two signals
    // below can fill the list.
    recorder.take();
    // This signal and the next have both an entityChanged relay, made before the announcement, and
    // a late one, made after it. An empty list therefore shows that the first was undone and the
    // second never made.
    Q_EMIT document->statusChanged();
    Q_EMIT document->syncProgressChanged();
    // Gives a relay that might be queued the chance to arrive, so that the list is not empty
    // merely because it was read too early.
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.events.isEmpty()) << recorder.events.join(", ").toStdString();
}

} // namespace
