/*
 * Checks which signals the library sends, and in which order, when its entries change. The tests
 * write entries to disk or build one in memory, attach a recorder or a signal spy to the library,
 * then change an entry through its setters or raise one of its signals directly. What was heard is
 * compared as a list of short texts or as raw signal arguments. The listener is usually attached
 * after loading, so that the signals of the load stay out of the list; the last test attaches it
 * before init(), because there the load itself is under test.
 */
#include "library-test-support.h"

#include "library/libraryid.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <algorithm>

using namespace pefm::libs::library;
using ChangedType = pefm::libs::navigation::Entity::ChangedType;
using librarytest::LibraryTest;

namespace {

// The library's signals as one ordered list of short texts.
class RelayRecorder
{
public:
    explicit RelayRecorder(Library &library)
    {
        // Eight characters of an id are enough to tell the few entries of a test apart and keep a
        // failure message readable.
        const auto name = [](const entry::Id &id) { return id.toString().left(8); };
        QObject::connect(&library, &Library::entityChanged, &library,
                         [this](const pefm::libs::navigation::EntityId &id, ChangedType type) {
                             // "Other" makes a kind that no test expects show up in the list,
                             // where it cannot pass for one of the three named ones.
                             const char *kind = type == ChangedType::Edited ? "Edited"
                                 : type == ChangedType::Moved               ? "Moved"
                                 : type == ChangedType::TrashState          ? "TrashState"
                                                                            : "Other";
                             // A plain UUID text has 36 characters. A page's entity id starts with
                             // its document's id and is longer, so it gets the same eight
                             // characters with "/page" behind them.
                             events.append(
                                 QStringLiteral("entity ") + id.toString().left(8)
                                 + (id.toString().size() > 36 ? QStringLiteral("/page") : QString())
                                 + u' ' + QLatin1String(kind));
                         });
        QObject::connect(&library, &Library::changed, &library,
                         [this] { events.append(QStringLiteral("changed")); });
        QObject::connect(&library, &Library::tagsChanged, &library,
                         [this] { events.append(QStringLiteral("tags")); });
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

// Pins the order across three levels. Each level tells its entity change and "changed" on the way
// up, but its timestamp only after the parent has been dealt with, so the timestamps come out from
// the top down: grandparent, parent, child.
TEST_F(LibraryRelayTest, ALastModifiedChangeClimbsTheTree)
{
    const entry::Id grandparent = writeFolder(QStringLiteral("G"));
    const entry::Id parent = writeFolder(QStringLiteral("P"), grandparent);
    const entry::Id child = writeDocument(QStringLiteral("C"), parent);
    auto library = loadLibrary();
    // Both ancestors have their time cached once read.
    library->entry(grandparent)->lastModified();
    library->entry(parent)->lastModified();
    // Attached after the reads above, so that nothing they might raise enters the list.
    RelayRecorder recorder(*library);
    library->entry(child)->setLastModified(123456);
    // A time change also changes the entry's time text: one entity change each, together.
    recorder.events.erase(std::unique(recorder.events.begin(), recorder.events.end()),
                          recorder.events.end());
    const QString g = grandparent.toString().left(8);
    const QString p = parent.toString().left(8);
    const QString c = child.toString().left(8);
    // The nesting comes from onEntryLastModified(): it invalidates the parent before it emits the
    // entry's own timestamp, and the parent's change runs through the same method in between.
    // Emitting the timestamp earlier would turn the last three texts around.
    EXPECT_EQ(recorder.events,
              (QStringList {"entity " + c + " Edited", "changed", "entity " + p + " Edited",
                            "changed", "entity " + g + " Edited", "changed", "timestamp " + g,
                            "timestamp " + p, "timestamp " + c}));
}

// connectEntryChanges() returns early for a template, while the direct and late relays make no
// such exception. A listener of entityChanged therefore hears nothing of a template, but
// statusChanged still names it.
TEST_F(LibraryRelayTest, TemplatesRelayStatusButNoEntityChanges)
{
    const entry::Id templ = writeEntry(QStringLiteral("TemplateType"), QStringLiteral("T"));
    auto library = loadLibrary();
    RelayRecorder recorder(*library);
    library->entry(templ)->setVisibleName(QStringLiteral("Renamed"));
    library->entry(templ)->setSyncError(true);
    EXPECT_TRUE(recorder.events.filter("entity").isEmpty())
        << recorder.events.join(", ").toStdString();
    // The rename must not count as a status change: of the two calls, just the sync error gives
    // one.
    EXPECT_EQ(recorder.events.filter("status").size(), 1);
}

TEST_F(LibraryRelayTest, MovesAndTrashingHaveTheirOwnKinds)
{
    const entry::Id folder = writeFolder();
    const entry::Id document = writeDocument();
    auto library = loadLibrary();
    RelayRecorder recorder(*library);
    const QString d = document.toString().left(8);
    library->entry(document)->setParentId(folder);
    library->entry(document)->setTrashed(true);
    // Looks for the one text and not for a whole list, as a move or a trashing may raise further
    // changes of the same entry.
    EXPECT_TRUE(recorder.events.contains("entity " + d + " Moved"));
    EXPECT_TRUE(recorder.events.contains("entity " + d + " TrashState"));
}

// The tags signal goes out once for the whole batch, before the loop over the pages, and each page
// id then gives its own entity change.
TEST_F(LibraryRelayTest, PageTagsGiveOneTagsChangeAndOnePageChangeEach)
{
    const entry::Id id = writeDocument();
    auto library = loadLibrary();
    auto document = std::static_pointer_cast<Document>(library->entry(id));
    RelayRecorder recorder(*library);
    // Has to exist before the signal is raised, since the warning is logged while the relay runs.
    qztest::CategoryLogCapture log("qz.library");
    // The empty id in the middle cannot be turned into a library id. It must cost one warning and
    // no more: the page after it is still told, which makes two page changes out of three ids.
    Q_EMIT document->pageTagsChanged(
        {entry::createUuidString(), QString(), entry::createUuidString()});
    EXPECT_EQ(recorder.events.filter("tags").size(), 1);
    EXPECT_EQ(recorder.events.filter("/page Edited").size(), 2);
    EXPECT_EQ(recorder.events.first(), QStringLiteral("tags"));
    EXPECT_EQ(log.messages(QtWarningMsg),
              QStringList {"LibraryId referring to a page cannot have an empty pageId"});
}

TEST_F(LibraryRelayTest, ThumbnailUpdatesNameThePageThenTheDocument)
{
    const entry::Id id = writeDocument();
    auto library = loadLibrary();
    auto document = std::static_pointer_cast<Document>(library->entry(id));
    // Four pages, so that page number 3 used below has an id; without one the relay could not name
    // the page. The lists are set before the spy exists, which keeps their own signals out of its
    // count.
    document->setPageAndTemplateLists({entry::createUuidString(), entry::createUuidString(),
                                       entry::createUuidString(), entry::createUuidString()},
                                      {}, {});
    QSignalSpy entities(library.get(), &Library::entityChanged);
    Q_EMIT document->thumbnailUpdated(3);
    // Asserted and not just expected, because the lines below index both entries.
    ASSERT_EQ(entities.size(), 2);
    // Built from the same document id and page number as in the relay, so the two ids agree only
    // if the relay looked the page up by the number it was given.
    const auto page = LibraryId::forPage(id, document->pageIdAt(3));
    EXPECT_EQ(entities[0][0].value<pefm::libs::navigation::EntityId>(),
              page.unwrap_as().toEntityId());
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
    // The filter matches parts of words: "downloading" leaves out the "downloaded" text that only
    // the end of the download adds.
    EXPECT_EQ(recorder.events.filter("downloading").size(), 2);
    // The end of the download is told with the entry's id, after the change itself.
    const QString name = id.toString().left(8);
    // "download" matches both words, so the filter leaves three texts: downloading from the start,
    // then downloading and downloaded from the end. mid(1) drops the first of them.
    EXPECT_EQ(recorder.events.filter("download").mid(1),
              QStringList({"downloading " + name, "downloaded " + name}));
}

// The direct status relay is connected only after the entry was announced: a listener of
// the announcement that changes the status sees the entity change but no status signal.
TEST_F(LibraryRelayTest, StatusRelayStartsAfterTheAnnouncement)
{
    auto library = loadLibrary();
    const auto document
        = std::make_shared<Document>(entry::Id(entry::createUuidString()), root(), crdt::Uuid());
    // Runs inside insertExistingEntry(), while the entry has its entityChanged relays but not yet
    // its late ones.
    QObject::connect(library.get(), &Library::entryAdded, library.get(),
                     [&] { document->setSyncError(true); });
    RelayRecorder recorder(*library);
    library->insertExistingEntry(document);
    const QString d = document->id().toString().left(8);
    EXPECT_TRUE(recorder.events.contains("entity " + d + " Edited"));
    EXPECT_FALSE(recorder.events.contains("status " + d));
    // The error is already set, so clearing it is what changes the status again, this time with
    // the late relay in place.
    document->setSyncError(false);
    EXPECT_TRUE(recorder.events.contains("status " + d));
}

// The document's signal carries just the flag; the relay puts the entry's id in front of it.
TEST_F(LibraryRelayTest, PendingStoresAreRelayedWithTheId)
{
    const entry::Id id = writeDocument();
    auto library = loadLibrary();
    QSignalSpy pending(library.get(), &Library::entryHasPendingStoreLines);
    Q_EMIT std::static_pointer_cast<Document>(library->entry(id))->hasPendingStoreLines(true);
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
    // Lists one page of the two whose files are written below, so that the load finds a page file
    // the content does not know.
    writeFile(id.toString() + QStringLiteral(".content"),
              QJsonDocument(QJsonObject {{"formatVersion", 1},
                                         {"fileType", "notebook"},
                                         {"pages", QJsonArray {known}},
                                         {"pageCount", 1}})
                  .toJson());
    for (const QString &page : {known, stray})
        writeFile(id.toString() + u'/' + page + QStringLiteral(".qz"), "page");

    auto library = makeLibrary();
    // Must be attached before init(): the upload comes out of the first load, and a library that
    // was already loaded could have sent it unheard.
    QSignalSpy uploads(library.get(), &Library::entryUploadRequested);
    ASSERT_TRUE(library->init());
    ASSERT_TRUE(librarytest::waitUntil([&] { return library->isReady(); }));
    // Being ready is not enough to wait for. The held request is raised again through a queued
    // connection, so the store and its upload may run only after the library reports ready.
    ASSERT_TRUE(librarytest::waitUntil([&] { return !uploads.isEmpty(); }));
    EXPECT_EQ(uploads[0][0].value<entry::Id>(), id);
    // Read after the upload was asked for, which relies on the store having written the file by
    // then.
    EXPECT_TRUE(qztest::readFile(path(id.toString() + QStringLiteral(".content")))
                    .contains(stray.toUtf8()));
}

} // namespace
