/*
 * Checks which signals a library emits when one of its entries changes or emits a signal of its
 * own. The tests load a library from entries written by the fixture, attach a recorder that turns
 * library signals into short strings in one ordered list, stir an entry and compare the list. The
 * later tests emit entry signals by hand, first from a table on the test's thread, then from
 * short-lived threads whose relays arrive once the event loop runs. The last two purge an entry,
 * with a relay still queued or in the middle of its announcement, and expect to hear nothing more
 * from it.
 */
#include "library-test-support.h"

#include "library/libraryid.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <functional>
#include <thread>
#include <utility>

using namespace pefm::libs::library;
using ChangedType = pefm::libs::navigation::Entity::ChangedType;
using Locality = pefm::libs::navigation::ISelectiveSync::Locality;
using librarytest::LibraryTest;

namespace {

// The library's signals as one ordered list of short texts.
class RelayRecorder
{
public:
    // The lambdas write to this object by address, so it has to stay where it was built. With the
    // library as their context they run on the library's thread: a signal emitted on another
    // thread is recorded only when the library's event loop gets to it.
    explicit RelayRecorder(Library &library)
    {
        // Eight characters are enough to tell a test's few random ids apart, and they keep failure
        // output readable.
        const auto name = [](const entry::Id &id) { return id.toString().left(8); };
        QObject::connect(&library, &Library::entityChanged, &library,
                         [this](const pefm::libs::navigation::EntityId &id, ChangedType type) {
                             // A kind without a name of its own is still recorded, as "Other", so
                             // an unexpected one breaks a comparison instead of going unseen.
                             const char *kind = type == ChangedType::Edited ? "Edited"
                                 : type == ChangedType::Moved               ? "Moved"
                                 : type == ChangedType::TrashState          ? "TrashState"
                                                                            : "Other";
                             // A UUID without braces has 36 characters, so longer text has a page
                             // part after the entry's id. The line then reads like "entity
                             // 1a2b3c4d/page Edited": it says that a page changed, but not which
                             // one.
                             events.append(
                                 QStringLiteral("entity ") + id.toString().left(8)
                                 + (id.toString().size() > 36 ? QStringLiteral("/page") : QString())
                                 + u' ' + QLatin1String(kind));
                         });
        // Neither this signal nor the tags one below is recorded with an id. Only the place in the
        // list tells which entry such a line belongs to.
        QObject::connect(&library, &Library::changed, &library,
                         [this] { events.append(QStringLiteral("changed")); });
        QObject::connect(&library, &Library::tagsChanged, &library,
                         [this] { events.append(QStringLiteral("tags")); });
        // This signal hands over the entry itself where the others hand over an id, so the id is
        // read from it here.
        QObject::connect(&library, &Library::entryTimestampModified, &library,
                         [this, name](const std::shared_ptr<Entry> &entry) {
                             events.append(QStringLiteral("timestamp ") + name(entry->id()));
                         });
        QObject::connect(&library, &Library::statusChanged, &library,
                         [this, name](const entry::Id &id) {
                             events.append(QStringLiteral("status ") + name(id));
                         });
        QObject::connect(&library, &Library::downloadingChanged, &library,
                         [this, name](const entry::Id &id) {
                             events.append(QStringLiteral("downloading ") + name(id));
                         });
        QObject::connect(&library, &Library::downloadCompleted, &library,
                         [this, name](const entry::Id &id) {
                             events.append(QStringLiteral("downloaded ") + name(id));
                         });
    }
    QStringList events;
};

class LibraryRelayTest : public LibraryTest
{ };

// Only the innermost of three nested entries is changed, and both folders above it must report the
// new time too.
TEST_F(LibraryRelayTest, ALastModifiedChangeClimbsTheTree)
{
    const entry::Id grandparent = writeFolder(QStringLiteral("G"));
    const entry::Id parent = writeFolder(QStringLiteral("P"), grandparent);
    const entry::Id child = writeDocument(QStringLiteral("C"), parent);
    auto library = loadLibrary();
    // Both ancestors have their time cached once read.
    library->entry(grandparent)->lastModified();
    library->entry(parent)->lastModified();
    // Made after the load and after the two reads above, so that the list starts with the effects
    // of the change below.
    RelayRecorder recorder(*library);
    library->entry(child)->setLastModified(123456);
    // A time change also changes the entry's time text: one entity change each, together.
    recorder.events.erase(std::unique(recorder.events.begin(), recorder.events.end()),
                          recorder.events.end());
    const QString g = grandparent.toString().left(8);
    const QString p = parent.toString().left(8);
    const QString c = child.toString().left(8);
    // The entity changes climb from the document to the outer folder, but the timestamps come the
    // other way round: an entry's ancestors have told theirs before its own is told. The pairs
    // with "changed" stay separate because std::unique merges only equal neighbours.
    EXPECT_EQ(recorder.events,
              (QStringList {"entity " + c + " Edited", "changed", "entity " + p + " Edited",
                            "changed", "entity " + g + " Edited", "changed", "timestamp " + g,
                            "timestamp " + p, "timestamp " + c}));
}

// A rename and a sync error would each give an entity change for a document. For a template just
// the status signal may get through.
TEST_F(LibraryRelayTest, TemplatesRelayStatusButNoEntityChanges)
{
    const entry::Id templ = writeEntry(QStringLiteral("TemplateType"), QStringLiteral("T"));
    auto library = loadLibrary();
    RelayRecorder recorder(*library);
    library->entry(templ)->setVisibleName(QStringLiteral("Renamed"));
    library->entry(templ)->setSyncError(true);
    EXPECT_TRUE(recorder.events.filter("entity").isEmpty())
        << recorder.events.join(", ").toStdString();
    // Exactly one: the sync error is told once, and the rename adds no status signal.
    EXPECT_EQ(recorder.events.filter("status").size(), 1);
}

TEST_F(LibraryRelayTest, MovesAndTrashingHaveTheirOwnKinds)
{
    const entry::Id folder = writeFolder();
    const entry::Id document = writeDocument();
    auto library = loadLibrary();
    RelayRecorder recorder(*library);
    const QString d = document.toString().left(8);
    // The target folder was loaded with the library, so the document moves between two known
    // places.
    library->entry(document)->setParentId(folder);
    library->entry(document)->setTrashed(true);
    // Membership is asked for, not the whole list, since the two setters may raise other events as
    // well.
    EXPECT_TRUE(recorder.events.contains("entity " + d + " Moved"));
    EXPECT_TRUE(recorder.events.contains("entity " + d + " TrashState"));
}

TEST_F(LibraryRelayTest, PageTagsGiveOneTagsChangeAndOnePageChangeEach)
{
    const entry::Id id = writeDocument();
    auto library = loadLibrary();
    auto document = std::static_pointer_cast<Document>(library->entry(id));
    RelayRecorder recorder(*library);
    qztest::CategoryLogCapture log("qz.library");
    // Emitted by hand with three page ids, the middle one empty. Expected are one tags change for
    // the whole signal, a page change for each of the two real ids, and a warning for the empty
    // one.
    Q_EMIT document->pageTagsChanged(
        {entry::createUuidString(), QString(), entry::createUuidString()});
    EXPECT_EQ(recorder.events.filter("tags").size(), 1);
    EXPECT_EQ(recorder.events.filter("/page Edited").size(), 2);
    // The tags change comes before the page changes, so a listener of the page changes has already
    // been told that the tags are different.
    EXPECT_EQ(recorder.events.first(), QStringLiteral("tags"));
    // The whole list is compared, so a second warning in this category would fail the test too.
    EXPECT_EQ(log.messages(QtWarningMsg),
              QStringList {"LibraryId referring to a page cannot have an empty pageId"});
}

TEST_F(LibraryRelayTest, ThumbnailUpdatesNameThePageThenTheDocument)
{
    const entry::Id id = writeDocument();
    auto library = loadLibrary();
    auto document = std::static_pointer_cast<Document>(library->entry(id));
    // Page indices count from zero, so four pages make 3, used below, the last valid index.
    document->setPageAndTemplateLists({entry::createUuidString(), entry::createUuidString(),
                                       entry::createUuidString(), entry::createUuidString()},
                                      {}, {});
    QSignalSpy entities(library.get(), &Library::entityChanged);
    Q_EMIT document->thumbnailUpdated(3);
    // A hard stop, because the lines below index both signals and would read past the end of a
    // shorter list.
    ASSERT_EQ(entities.size(), 2);
    // The page ids were made in place above, so the expected one is asked back from the document.
    const auto page = LibraryId::forPage(id, document->pageIdAt(3));
    EXPECT_EQ(entities[0][0].value<pefm::libs::navigation::EntityId>(),
              page.unwrap_as().toEntityId());
    // The text equals the bare entry id, with no page part: this second signal is about the
    // document as a whole.
    EXPECT_EQ(entities[1][0].value<pefm::libs::navigation::EntityId>().toString(), id.toString());
}

TEST_F(LibraryRelayTest, DownloadingRelaysBothWays)
{
    const entry::Id id = writeDocument();
    auto library = loadLibrary();
    RelayRecorder recorder(*library);
    library->entry(id)->setDownloading(true);
    EXPECT_TRUE(recorder.events.filter("downloaded").isEmpty()) << "a download begins";
    library->entry(id)->setDownloading(false);
    // "downloading" is told at the start and at the end alike. Only "downloaded" sets the end
    // apart.
    EXPECT_EQ(recorder.events.filter("downloading").size(), 2);
    // The end of the download is told with the entry's id, after the change itself.
    const QString name = id.toString().left(8);
    // "download" matches both words, so the filter gives downloading, downloading, downloaded.
    // Dropping the first, which belongs to the start, leaves the two lines of the end in their
    // order.
    EXPECT_EQ(recorder.events.filter("download").mid(1),
              QStringList({"downloading " + name, "downloaded " + name}));
}

// The direct status relay is connected only after the entry was announced: a listener of
// the announcement that changes the status sees the entity change but no status signal.
TEST_F(LibraryRelayTest, StatusRelayStartsAfterTheAnnouncement)
{
    auto library = loadLibrary();
    // Built in memory and not yet known to the library, so that the test decides when it is
    // announced.
    const auto document
        = std::make_shared<Document>(entry::Id(entry::createUuidString()), root(), crdt::Uuid());
    // Sender and receiver share a thread, so this runs directly, inside insertExistingEntry() and
    // before that call returns.
    QObject::connect(library.get(), &Library::entryAdded, library.get(),
                     [&] { document->setSyncError(true); });
    RelayRecorder recorder(*library);
    library->insertExistingEntry(document);
    const QString d = document->id().toString().left(8);
    EXPECT_TRUE(recorder.events.contains("entity " + d + " Edited"));
    EXPECT_FALSE(recorder.events.contains("status " + d));
    // Set back to false so that the status really changes a second time, now with the relay in
    // place.
    document->setSyncError(false);
    EXPECT_TRUE(recorder.events.contains("status " + d));
}

TEST_F(LibraryRelayTest, PendingStoresAreRelayedWithTheId)
{
    const entry::Id id = writeDocument();
    auto library = loadLibrary();
    QSignalSpy pending(library.get(), &Library::entryHasPendingStoreLines);
    Q_EMIT std::static_pointer_cast<Document>(library->entry(id))->hasPendingStoreLines(true);
    // Checked with a hard stop before the arguments of the first signal are read.
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0][0].value<entry::Id>(), id);
    EXPECT_TRUE(pending[0][1].toBool());
}

// The loader's first load takes a page file that the content does not list into the
// document, which asks for a store and an upload before the library has wired the entry:
// both come once it is wired.
TEST_F(LibraryRelayTest, AStoreAskedForDuringTheFirstLoadIsStoredAndUploaded)
{
    const entry::Id id = writeDocument();
    const QString known = entry::createUuidString();
    const QString stray = entry::createUuidString();
    // The content lists one page while the loop below writes two page files. The second, `stray`,
    // is the one that the load has to take in.
    writeFile(id.toString() + QStringLiteral(".content"),
              QJsonDocument(QJsonObject {{"formatVersion", 1},
                                         {"fileType", "notebook"},
                                         {"pages", QJsonArray {known}},
                                         {"pageCount", 1}})
                  .toJson());
    for (const QString &page : {known, stray})
        writeFile(id.toString() + u'/' + page + QStringLiteral(".qz"), "page");

    // The library is not loaded in one go here: the spy has to be connected before init(), or an
    // upload requested early in the load would be missed.
    auto library = makeLibrary();
    QSignalSpy uploads(library.get(), &Library::entryUploadRequested);
    ASSERT_TRUE(library->init());
    ASSERT_TRUE(librarytest::waitUntil([&] { return library->isReady(); }));
    // A ready library need not have asked for the upload yet, so this is waited for separately.
    ASSERT_TRUE(librarytest::waitUntil([&] { return !uploads.isEmpty(); }));
    EXPECT_EQ(uploads[0][0].value<entry::Id>(), id);
    // Read back from the disk, not from the document, to prove that the added page was stored and
    // not just held in memory.
    EXPECT_TRUE(qztest::readFile(path(id.toString() + QStringLiteral(".content")))
                    .contains(stray.toUtf8()));
}

// The wiring is made by method index, which checks no signatures at run time and queues
// the arguments by their registered types: every relayed signal, what it becomes, and on
// which thread.

QString idText(const entry::Id &id)
{
    // Cuts ids exactly as the recorder does. If the two lengths differed, no expected line would
    // match a recorded one.
    return id.toString().left(8);
}

// Beside the relay recorder's, every other library signal an entry's relay feeds, in the
// same ordered list.
class WiringRecorder : public RelayRecorder
{
public:
    // Both classes append to the one `events` list, so the order between a signal recorded by the
    // base and one recorded here is kept.
    explicit WiringRecorder(Library &library) : RelayRecorder(library)
    {
        // Signals told by an entry id alone share a helper. Those with a second argument get a
        // lambda of their own below, so that the argument shows in the line as well.
        recordId(library, &Library::syncProgressChanged, "syncProgress");
        recordId(library, &Library::exportProgressChanged, "exportProgress");
        recordId(library, &Library::entryUploadRequested, "upload");
        recordId(library, &Library::entryDownloadRequested, "downloadRequest");
        recordId(library, &Library::entryLockContested, "contested");
        QObject::connect(&library, &Library::entryConflictingFiles, &library,
                         [this](const entry::Id &id, const QStringList &files) {
                             events.append(QStringLiteral("conflicting ") + idText(id) + u' '
                                           + files.join(u','));
                         });
        QObject::connect(&library, &Library::requestEntryLocality, &library,
                         [this](const entry::Id &id, Locality locality) {
                             // The locality is written as its number: RemoteOnly gives 1 and
                             // Cached gives 4 in the rows below. Renumbering the enum therefore
                             // changes the expected lines.
                             events.append(QStringLiteral("locality ") + idText(id) + u' '
                                           + QString::number(static_cast<int>(locality)));
                         });
        QObject::connect(&library, &Library::entryHasPendingStoreLines, &library,
                         [this](const entry::Id &id, bool pending) {
                             // The flag becomes 1 or 0, so "pending 1a2b3c4d 0" says that the
                             // stores are done.
                             events.append(QStringLiteral("pending ") + idText(id) + u' '
                                           + QString::number(pending));
                         });
        QObject::connect(&library, &Library::cleanupStaleResourcesCompleted, &library,
                         [this](const entry::Id &id, bool success) {
                             events.append(QStringLiteral("staleDone ") + idText(id) + u' '
                                           + QString::number(success));
                         });
    }

    // An entry signal may raise others of the same entry (a time change changes its time
    // text): the same event told again at once counts once.
    QStringList take()
    {
        // Emptying the list here lets the next row start from nothing. Only neighbours are merged:
        // edited, edited, changed becomes edited, changed, but edited, changed, edited stays as it
        // is.
        QStringList taken = std::exchange(events, {});
        taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
        return taken;
    }

private:
    // The text is kept as a bare pointer, so it must outlive the connection. The callers pass
    // string literals.
    template<typename Signal>
    void recordId(Library &library, Signal signal, const char *text)
    {
        QObject::connect(&library, signal, &library, [this, text](const entry::Id &id) {
            events.append(QLatin1String(text) + u' ' + idText(id));
        });
    }
};

class LibraryRelayWiringTest : public LibraryTest
{ };

// The fixture's document has no content file, which its load makes: the upload that this asks
// for comes once, during the load or some turns of the event loop later (many on a loaded
// machine). It is taken out of the first row it lands in, so that no row counts it.
class LoadsUpload
{
public:
    // Takes the shortened id, since the line has to equal the one that the recorder writes for an
    // upload request.
    explicit LoadsUpload(const QString &document) : m_line("upload " + document) { }

    // The row's lines without the load's upload; `take` marks it taken.
    QStringList without(QStringList lines, const QStringList &expected, bool take = true)
    {
        // Only an upload beyond the expected ones is taken out. With upload, edited against an
        // expected edited, 1 is more than 0 and the upload goes; in the row that expects an upload
        // itself, 1 is not more than 1 and it stays. Once one is taken, a further surplus upload
        // is left in and fails its row.
        if (!m_taken && lines.count(m_line) > expected.count(m_line)) {
            lines.removeOne(m_line);
            // `lines` is a copy, so a call with `take` false only looks: neither the recorder's
            // list nor this object changes.
            m_taken = take;
        }
        return lines;
    }

private:
    const QString m_line;
    // One object serves all rows of a test, which is what limits the allowance to a single upload.
    bool m_taken = false;
};

TEST_F(LibraryRelayWiringTest, EveryRelayedSignalBecomesTheLibrarysOwn)
{
    const entry::Id documentId = writeDocument();
    const entry::Id folderId = writeFolder();
    auto library = loadLibrary();
    const auto document = std::static_pointer_cast<Document>(library->entry(documentId));
    const auto folder = std::static_pointer_cast<Collection>(library->entry(folderId));
    ASSERT_TRUE(document && folder);
    const QString d = idText(documentId);
    const QString f = idText(folderId);
    // An id that belongs to no entry of the library. It shows in the rows for contested locks and
    // conflicting files that the relay passes on the id in the signal, not the id of the entry
    // that emitted it.
    const entry::Id other(entry::createUuidString());
    const QString page = entry::createUuidString();
    const QString edited = "entity " + d + " Edited";

    // The expected lines are in the order of arrival and complete: an extra line fails the row
    // just as a missing one does.
    struct Row
    {
        const char *name;
        std::function<void()> emitSignal;
        QStringList expected;
    };
    // The rows' lambdas capture this and the other locals by reference, so they may run only
    // within this test.
    Document &doc = *document;
    // The signals are emitted bare, with no setter and no change of state behind them. The
    // expected lines are thus what the signal alone sets off.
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
        {"lockContested", [&] { Q_EMIT doc.lockContested(other); }, {"contested " + idText(other)}},
        {"conflictingFiles",
         [&] {
             // Two names, to show that the list arrives whole and in order; the recorder joins
             // them to "a,b".
             Q_EMIT doc.conflictingFiles(other, {"a", "b"});
         },
         {"conflicting " + idText(other) + " a,b"}},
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
    WiringRecorder recorder(*library);
    LoadsUpload loads(d);
    for (const Row &row : rows) {
        row.emitSignal();
        // The stale clean-up's completion is always queued.
        QCoreApplication::processEvents();
        // The row's name goes into the failure message, as the compared lists often look alike.
        EXPECT_EQ(loads.without(recorder.take(), row.expected), row.expected) << row.name;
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
    const QString d = idText(documentId);
    const QString page = entry::createUuidString();
    Document &doc = *document;

    struct Row
    {
        const char *name;
        std::function<void()> emitSignal;
        QStringList expected;
    };
    // Between them the rows carry an id, a string list, the locality enum and a bool, the argument
    // types that have to survive being copied into a queued call.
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
    LoadsUpload loads(d);
    for (const Row &row : rows) {
        // The join makes sure that the emission is over before the next check. This thread has not
        // run its event loop since, so anything recorded by then was delivered directly.
        std::thread(row.emitSignal).join();
        EXPECT_TRUE(loads.without(recorder.events, {}, false).isEmpty())
            << row.name << ": not queued";
        // Waits for the number of lines, not for their content, so that wrong lines end the wait
        // as well and are shown by the comparison below.
        EXPECT_TRUE(librarytest::waitUntil([&] {
            return loads.without(recorder.events, row.expected, false).size()
                >= row.expected.size();
        })) << row.name;
        // Now the list is emptied for the next row, and the load's upload, if it was in there, is
        // marked as taken.
        EXPECT_EQ(loads.without(recorder.take(), row.expected), row.expected) << row.name;
    }

    QThread *toldOn = nullptr;
    // A direct connection runs on whichever thread emits. The default kind would be queued to the
    // library's thread and could not show where the signal came from.
    QObject::connect(
        library.get(), &Library::entryLockContested, library.get(),
        [&toldOn] { toldOn = QThread::currentThread(); }, Qt::DirectConnection);
    QThread *contesting = nullptr;
    // The join also orders the threads' writes before the reads below, so the two plain pointers
    // need no lock. They are only compared as addresses, since Qt's object for such a thread ends
    // with it.
    std::thread([&] {
        contesting = QThread::currentThread();
        Q_EMIT doc.lockContested(documentId);
    }).join();
    // Tells a signal that never came from one that came on the wrong thread.
    EXPECT_NE(toldOn, nullptr);
    EXPECT_EQ(toldOn, contesting);
}

// A relay queued for an entry that the library purges before it arrives goes with the
// entry's wiring.
TEST_F(LibraryRelayWiringTest, APurgeDropsRelaysStillQueued)
{
    const entry::Id documentId = writeDocument();
    auto library = loadLibrary();
    // This pointer keeps the document alive through the purge, so a dropped relay cannot be put
    // down to a destroyed sender.
    const auto document = std::static_pointer_cast<Document>(library->entry(documentId));
    ASSERT_TRUE(document);
    WiringRecorder recorder(*library);
    // Joined before the purge, so the relay is already waiting in the queue, and no event loop
    // runs between the two.
    std::thread([&] { Q_EMIT document->conflictingFiles(documentId, {"x.remote"}); }).join();
    ASSERT_TRUE(library->purgeEntry(documentId));
    QCoreApplication::processEvents();
    // Only the queued line is looked for, because the purge may well raise events of its own.
    EXPECT_TRUE(recorder.events.filter("conflicting").isEmpty())
        << recorder.events.join(", ").toStdString();
}

// A listener of the announcement may take the entry out again: what is wired after the
// announcement is then not wired at all, to a relay that is gone.
TEST_F(LibraryRelayWiringTest, AnEntryPurgedWhileAnnouncedIsNotWiredFurther)
{
    auto library = loadLibrary();
    const auto document
        = std::make_shared<Document>(entry::Id(entry::createUuidString()), root(), crdt::Uuid());
    // Runs inside insertExistingEntry(), so the entry is gone again before that call has finished
    // its work.
    QObject::connect(library.get(), &Library::entryAdded, library.get(),
                     [&](const entry::Id &id) { library->purgeEntry(id); });
    WiringRecorder recorder(*library);
    library->insertExistingEntry(document);
    EXPECT_EQ(library->entry(document->id()), nullptr);
    // Throws away what the insertion and the purge left in the list, so that only the two signals
    // below count.
    recorder.take();
    // For a wired document these two would give an entity change, a status line and a sync
    // progress line, as in the table above. Here nothing may come, neither directly nor after the
    // events are processed.
    Q_EMIT document->statusChanged();
    Q_EMIT document->syncProgressChanged();
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.events.isEmpty()) << recorder.events.join(", ").toStdString();
}

} // namespace
