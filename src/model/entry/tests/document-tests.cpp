/*
 * Checks the document model itself: defaults, zoom, load errors, time stamps, the password lock,
 * page lists and the texts shown for a document. Most tests set a document up in memory and
 * compare getters, signal counts and captured warnings after each step. Order matters in the
 * setup: the format version decides whether pages go into a page map or the older lists, and the
 * page count limits which page can be the last opened one. Tests that need files write them into
 * the fixture's library first.
 */
#include "entry/document.h"

#include "document-test-support.h"

#include "shared/cloud-clock.h"
#include "shared/stringutils.h"
#include "testsupport/category-log.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using entrytest::DocumentTest;
using qztest::CategoryLogCapture;

class DocumentModel : public DocumentTest
{ };

TEST_F(DocumentModel, ANewDocument)
{
    const auto document = makeDocument();
    EXPECT_EQ(document->type(), Entry::Type::Document);
    EXPECT_EQ(document->count(), 0);
    EXPECT_EQ(document->coverPageNumberSetting(), -1);
    // A cover setting of -1 stands for no fixed page, so the cover follows the last opened page.
    EXPECT_EQ(document->coverPageNumber(), document->lastOpenedPage());
    EXPECT_EQ(document->zoomMode(), Document::ZoomMode::BestFit);
    EXPECT_EQ(document->orientation(), 2);
    EXPECT_EQ(document->epubLayout().textAlignment, 8);
    EXPECT_EQ(document->epubLayout().textScale, 1.0);
    EXPECT_EQ(document->epubLayout().lineHeight, 100.0);
    // 936 is half of the default page height of 1872.
    EXPECT_EQ(document->customZoomCenter(), QPointF(0, 936));
    EXPECT_EQ(document->customZoomPageSize(), QSizeF(1404, 1872));
    EXPECT_EQ(document->margins(), 125.0);
    EXPECT_EQ(document->formatVersion(), 1);
    // Nothing has been stored yet, so the content counts as still to be written.
    EXPECT_TRUE(document->storesContent());
}

TEST_F(DocumentModel, EmptyIdStillBuilds)
{
    // The capture starts first because the warning comes while the document is being built. An
    // empty id is reported but does not stop the construction.
    CategoryLogCapture log("qz.document.entry");
    const auto document = makeDocument(entry::Id());
    EXPECT_EQ(log.messages(QtWarningMsg), QStringList {"No id?"});
}

TEST_F(DocumentModel, CustomZoomSwitchesTheMode)
{
    const auto document = makeDocument();
    document->setZoomMode(Document::ZoomMode::FitToWidth);
    entrytest::SignalOrder<Document> order(document.get());
    order.watch(&Document::zoomModeChanged, "zoomMode");
    order.watch(&Document::customZoomChanged, "customZoom");
    // The document's own values are passed back, so the mode is all that differs. Both signals
    // still go out, the mode first, so that a listener to customZoom already sees CustomFit.
    document->setCustomZoom(document->customZoomScale(), document->customZoomCenter(),
                            document->customZoomPageSize());
    EXPECT_EQ(document->zoomMode(), Document::ZoomMode::CustomFit);
    EXPECT_EQ(order.names, QStringList({"zoomMode", "customZoom"}));
    document->setCustomZoom(document->customZoomScale(), document->customZoomCenter(),
                            document->customZoomPageSize());
    // The mode is now CustomFit and the values are equal, so the repeated call adds no signal to
    // the two.
    EXPECT_EQ(order.names.size(), 2);
}

TEST_F(DocumentModel, ArchiveAndLoadErrors)
{
    const auto document = makeDocument();
    document->setArchived(true);
    // Archiving shows up as a load error as well as a status, and the lines below depend on that
    // shared field.
    EXPECT_EQ(document->loadError(), DocumentIO::LoadErrorType::CloudArchive);
    EXPECT_TRUE(document->state().testFlag(Entry::Status::Archived));
    document->setArchived(false);
    EXPECT_EQ(document->loadError(), DocumentIO::LoadErrorType::None);
    document->setLoadError(DocumentIO::LoadErrorType::MissingPdf);
    // CloudArchive takes the place of MissingPdf, and clearing the archive leaves None: the
    // earlier error is not brought back.
    document->setArchived(true);
    document->setArchived(false);
    EXPECT_EQ(document->loadError(), DocumentIO::LoadErrorType::None)
        << "archiving replaced the error";
    document->setLoadError(DocumentIO::LoadErrorType::MissingPdf);
    // The document is not archived here, so this call must leave an error of another kind alone.
    document->setArchived(false);
    EXPECT_EQ(document->loadError(), DocumentIO::LoadErrorType::MissingPdf);
    document->setLoadError(DocumentIO::LoadErrorType::PotentiallyUnstable);
    EXPECT_EQ(document->loadErrorDescription(),
              QStringLiteral("Something seems to be wrong. Please try to restart."));
}

TEST_F(DocumentModel, LayoutProgressNaNAlwaysChanges)
{
    const auto document = makeDocument();
    QSignalSpy progress(document.get(), &Document::layoutProgressChanged);
    document->setLayoutProgress(qQNaN());
    // NaN is unequal even to itself, so the second call counts as a change too and signals again.
    document->setLayoutProgress(qQNaN());
    EXPECT_EQ(progress.count(), 2);
}

TEST_F(DocumentModel, Jotleafs)
{
    const auto document = makeDocument();
    document->setVisibleName(Document::jotleafName());
    EXPECT_TRUE(document->isJotleaf());
    document->setTrashed(true);
    // The name is still the same; being in the trash is what ends it.
    EXPECT_FALSE(document->isJotleaf());
}

// A rename, a pin, a move and a tag are stamped on the cloud's clock, which every device of
// the account shares, and so is the time that "Last modified" sorts and shows: on a computer
// an hour behind, a rename stamped by its own date lost every sync conflict to an earlier one
// of another device, and on one ahead the document stayed first under "Last modified"
// everywhere for the hour.
TEST_F(DocumentModel, EditsAreStampedOnTheCloudsClock)
{
    using namespace std::chrono_literals;
    struct Row
    {
        const char *name;
        // The computer's clock less the cloud's.
        std::chrono::milliseconds offset;
    };
    const Row rows[] = {{"an hour behind", -1h}, {"55 minutes ahead", 55min}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto document = makeDocument();
        // The offset is the computer's clock less the cloud's, so cloud time is the computer's
        // time minus the offset. At -1h, an edit made at 12:00 on the computer is stamped 13:00.
        cloudclock::setOffset(row.offset);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        document->setVisibleName(QStringLiteral("Renamed"));
        document->setPinned(true);
        document->addEntryTag(QStringLiteral("tagged"));
        // Read while the offset still applies, since the text compares the stamp with the current
        // cloud time.
        const QString shown = document->lastModifiedText();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        // The offset is not the document's own, so it is put back before the checks, which use
        // values already taken.
        cloudclock::setOffset(0ms);
        const qint64 offset = row.offset.count();
        for (const char *field : {"visibleName", "pinned"}) {
            SCOPED_TRACE(field);
            const qint64 stamp = document->metadata().fieldModified(QString::fromLatin1(field));
            // The exact moment of the edit is unknown, but it lies between the two readings, so
            // the stamp must lie between them once both are moved to cloud time.
            EXPECT_GE(stamp, before - offset);
            EXPECT_LE(stamp, after - offset);
        }
        EXPECT_GE(document->metadata().lastModified(), before - offset);
        EXPECT_LE(document->metadata().lastModified(), after - offset);
        // Read on the same clock: just now, neither an hour ago nor in the future.
        EXPECT_EQ(shown, StringUtils::relativeTime(qint64(0))) << shown.toStdString();
    }
}

TEST_F(DocumentModel, PasswordIsForgotten)
{
    const auto document = makeDocument();
    // The password is held for 50 ms, and the check below waits for the document's own timer to
    // drop it.
    document->setPassword(QStringLiteral("secret"), 50);
    EXPECT_EQ(document->password(), QStringLiteral("secret"));
    // Another timer's event leaves it.
    QTimerEvent other(12345);
    QCoreApplication::sendEvent(document.get(), &other);
    EXPECT_EQ(document->password(), QStringLiteral("secret"));
    EXPECT_TRUE(entrytest::waitUntil([&] { return document->password().isEmpty(); }));
    // A minute is far longer than the test, so the lock seen next comes from the refusal and not
    // from the password running out.
    document->setPassword(QStringLiteral("again"), 60000);
    Q_EMIT document->invalidPassword();
    EXPECT_TRUE(document->lockedByPassword());
}

// Locked means that the document needs a password it has not been given.
TEST_F(DocumentModel, ThePasswordLockFollowsTheGivenPassword)
{
    struct Row
    {
        const char *name;
        bool locked;
        const char *password;
        bool opened;
        bool lockedOnceOpened;
        bool lockedOnceForgotten;
    };
    for (const Row &row : {
             // In the first row the lock is lifted when the document opens and returns when the
             // password is dropped, as the document needs it again. In the third no password was
             // given, so opening proves nothing and the lock stays. The last was never locked, and
             // forgetting its password must not lock it.
             Row {"the right password", true, "secret", true, false, true},
             Row {"a wrong password", true, "secret", false, true, true},
             Row {"opened before any password was given", true, "", true, true, true},
             Row {"a document without protection", false, "secret", true, false, false},
         }) {
        SCOPED_TRACE(row.name);
        const auto document = makeDocument();
        document->setLockedByPassword(row.locked);
        document->setPassword(QString::fromLatin1(row.password), 50);
        // The document's own signals are emitted directly, in place of a worker's answer.
        if (row.opened)
            Q_EMIT document->loadingSucceeded();
        else
            Q_EMIT document->invalidPassword();
        EXPECT_EQ(document->lockedByPassword(), row.lockedOnceOpened);
        // With an empty password this returns at once; otherwise it waits for the password to be
        // dropped, by the timer if nothing did so earlier.
        ASSERT_TRUE(entrytest::waitUntil([&] { return document->password().isEmpty(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(document->lockedByPassword(), row.lockedOnceForgotten);
    }
}

TEST_F(DocumentModel, KeyboardUse)
{
    const auto document = makeDocument();
    document->setKeyboardUsedDuringSession();
    document->setKeyboardUsedDuringSession();
    // Uses add up over the session: two calls, count 2.
    EXPECT_EQ(document->keyboardMetadata().value("count").toInt(), 2);
    EXPECT_GT(document->keyboardMetadata().value("timestamp").toDouble(), 0);
}

TEST_F(DocumentModel, LocalityRequestRetriesASyncErrorUnderTheLock)
{
    const auto document = makeDocument();
    // The sync error has two sides, the flag and this file, and a retry has to clear both.
    writeFile(document->id().toString() + QStringLiteral(".failure"), "f");
    document->setSyncError(true);
    QSignalSpy requests(document.get(), &Document::localityRequested);
    // Without the lock the request is still signalled, but the error is kept. The second request,
    // made under the lock, clears it, which is why two signals are counted at the end.
    document->requestLocality(pefm::libs::navigation::ISelectiveSync::Locality::RemoteOnly);
    EXPECT_TRUE(document->hasSyncError()) << "without the lock nothing changes";
    ASSERT_TRUE(document->lock());
    document->requestLocality(pefm::libs::navigation::ISelectiveSync::Locality::Synced);
    EXPECT_FALSE(document->hasSyncError());
    EXPECT_FALSE(exists(document->id().toString() + QStringLiteral(".failure")));
    EXPECT_TRUE(document->unlock());
    ASSERT_EQ(requests.count(), 2);
    // The second signal's second argument, which is the locality asked for.
    EXPECT_EQ(requests.at(1).at(1).value<pefm::libs::navigation::ISelectiveSync::Locality>(),
              pefm::libs::navigation::ISelectiveSync::Locality::Synced);
}

class DocumentPages : public DocumentTest
{ };

TEST_F(DocumentPages, PageCountOfAPageMap)
{
    const auto document = makeDocument();
    document->setCurrentFormatVersion();
    QSignalSpy counts(document.get(), &Document::pageCountChanged);
    document->setPageCount(3);
    EXPECT_EQ(document->pageCount(), 3);
    EXPECT_EQ(document->pageMap().pageCount(), 3);
    // A page map is not cut down by a smaller count. The count stays 3, yet the signal goes out
    // again.
    document->setPageCount(1);
    EXPECT_EQ(document->pageCount(), 3);
    ASSERT_EQ(counts.count(), 2);
    // The arguments are the new count, then the old one: 3 after 0, and 3 after 3 for the ignored
    // reduction.
    EXPECT_EQ(counts.at(0), (QList<QVariant> {3, 0}));
    EXPECT_EQ(counts.at(1), (QList<QVariant> {3, 3}));
    CategoryLogCapture log("qz.document.entry");
    // A negative count is refused with a warning and leaves the three pages as they were.
    document->setPageCount(-1);
    EXPECT_EQ(log.messages(QtWarningMsg), QStringList {"Invalid new page count: -1"});
    EXPECT_EQ(document->pageCount(), 3);
}

TEST_F(DocumentPages, PageCountOfTheOlderLists)
{
    const QString a = entry::createUuidString();
    const QString b = entry::createUuidString();
    const auto document = loadDocument(writeDocument(version1({a, b})));
    // From two pages to four: the known ids keep their places, and the two added pages get fresh
    // UUIDs and the Blank template.
    document->setPageCount(4);
    const QStringList ids = document->pageIds();
    ASSERT_EQ(ids.size(), 4);
    EXPECT_EQ(ids.mid(0, 2), QStringList({a, b}));
    EXPECT_TRUE(entry::Id(ids.at(2)).isUuid());
    EXPECT_EQ(document->templates().size(), 4);
    EXPECT_EQ(document->templates().at(3), QStringLiteral("Blank"));
}

TEST_F(DocumentPages, LastOpenedPageIsClamped)
{
    const auto document = makeDocument();
    document->setCurrentFormatVersion();
    document->setPageCount(3);
    // A fixed time set after the pages were made, so that a stamp by the next call would show.
    document->setLastModified(1700000000000);
    document->setLastOpenedPage(7);
    // Page 7 of three is brought down to the last index, 2, before it is stored.
    EXPECT_EQ(document->metadata().lastOpenedPage(), 2);
    EXPECT_EQ(document->lastOpenedPage(), 2);
    // Reading is no edit.
    EXPECT_EQ(document->lastModified(), 1700000000000);
    const auto empty = makeDocument();
    empty->setLastOpenedPage(7);
    // Without pages the highest index is -1, and that is what gets stored, while the getter still
    // answers 0 so that callers have a page number they can use.
    EXPECT_EQ(empty->metadata().lastOpenedPage(), -1);
    EXPECT_EQ(empty->lastOpenedPage(), 0);
}

TEST_F(DocumentPages, IdsAndNumbers)
{
    const auto document = makeDocument();
    document->setFileType(Document::FileType::Notebook);
    document->setCurrentFormatVersion();
    document->setPageCount(2);
    // Numbers outside 0 and 1 give an empty id and an unknown id gives -1, so callers can test the
    // result instead of checking the range first.
    EXPECT_TRUE(document->pageIdAt(-1).isEmpty());
    EXPECT_TRUE(document->pageIdAt(2).isEmpty());
    EXPECT_EQ(document->pageNumberFromId(entry::createUuidString()), -1);
    EXPECT_EQ(document->pageNumberFromId(document->pageIdAt(1)), 1);
    EXPECT_TRUE(document->isNotepage(0));
    EXPECT_TRUE(document->pageLinesPath(5).isEmpty());
}

TEST_F(DocumentPages, NotepagesOfAnImportedDocument)
{
    const auto document = makeDocument();
    document->setFileType(Document::FileType::Pdf);
    // The last list pairs each page with one of the imported file. 0 is such a page, while -1 has
    // no counterpart and makes the second page a notepage.
    document->setPageAndTemplateLists({entry::createUuidString(), entry::createUuidString()}, {},
                                      {0, -1});
    EXPECT_FALSE(document->isNotepage(0));
    EXPECT_TRUE(document->isNotepage(1));
    // Outside the two pages the answer is false, at either end.
    EXPECT_FALSE(document->isNotepage(-1));
    EXPECT_FALSE(document->isNotepage(2));
}

TEST_F(DocumentPages, PendingPageMaps)
{
    const auto document = makeDocument();
    document->setCurrentFormatVersion();
    document->setPageCount(1);
    QSignalSpy changes(document.get(), &Document::pageMapChanged);
    // With nothing pending this must do nothing, not even signal.
    document->applyPendingPageMap();
    EXPECT_EQ(changes.count(), 0);
    PageMap theirs = document->pageMap();
    theirs.addPage(entry::createUuidString(), QStringLiteral("Lined"), -1, InsertMode::Normal);
    // The changed copy only waits here; the document takes it over at applyPendingPageMap(). The
    // added page brings its own template, so the template signal is expected along with the map's.
    document->setPendingPageMap(theirs);
    QSignalSpy templates(document.get(), &Document::templateMapChanged);
    document->applyPendingPageMap();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(templates.count(), 1);
    EXPECT_EQ(document->pageCount(), 2);
    EXPECT_TRUE(document->isSizeInBytesDirty());
}

TEST_F(DocumentPages, DirtyPages)
{
    const auto document = makeDocument();
    // The return value tells whether the page was dirty, so a page that was never marked gives
    // false.
    EXPECT_FALSE(document->clearPageDirty(QStringLiteral("p")));
    document->setPageDirty(QStringLiteral("p"));
    EXPECT_TRUE(document->clearPageDirty(QStringLiteral("p")));
    EXPECT_FALSE(document->isPageDirty(QStringLiteral("p")));
}

TEST_F(DocumentPages, ContentsOnPages)
{
    // Made before the document, so that it is in place when a worker is first asked for and
    // outlives the document.
    entrytest::FakeWorkerFactory workers;
    const auto document = makeDocument();
    document->setCurrentFormatVersion();
    document->setPageCount(2);
    EXPECT_FALSE(document->hasContentsOnAnyPage());
    EXPECT_EQ(workers.created(), 0) << "asking creates no worker";
    writeFile(pageFile(document->id(), document->pageIdAt(1)), "x");
    // Without a worker, a page file on disk is enough to count as contents.
    EXPECT_TRUE(document->hasContentsOnPage(1));
    const DocumentWorkerPointer worker
        = document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
    workers.last()->pagesHaveContent = true;
    EXPECT_TRUE(document->hasContentsOnPage(0));
    // Page 0 has no file, so the answer came from the worker. Page 1 is missing from the list
    // because it was asked about before the worker existed.
    EXPECT_EQ(workers.last()->contentAsked, std::vector<int> {0});
}

class DocumentStatus : public DocumentTest
{ };

TEST_F(DocumentStatus, ProgressTexts)
{
    // Ebooks show the last opened index out of the highest one, rounded: index 2 of 5 pages is
    // 2/4, or 50%, and index 1 of 7 is 1/6, or 17%. One page or none gives 0% instead of a
    // division by zero. Notebooks count from 1 and show the total as it is, even 0.
    const struct
    {
        Document::FileType type;
        int pages, lastOpened;
        const char *expected;
    } rows[] = {
        {Document::FileType::Ebook, 5, 2, "50% read"},
        {Document::FileType::Ebook, 5, 4, "100% read"},
        {Document::FileType::Ebook, 5, 1, "25% read"},
        {Document::FileType::Ebook, 7, 1, "17% read"},
        {Document::FileType::Ebook, 1, 0, "0% read"},
        {Document::FileType::Ebook, 0, 0, "0% read"},
        {Document::FileType::Notebook, 12, 0, "Page 1 of 12"},
        {Document::FileType::Notebook, 0, 0, "Page 1 of 0"},
    };
    for (const auto &row : rows) {
        const auto document = makeDocument();
        document->setCurrentFormatVersion();
        document->setFileType(row.type);
        document->setPageCount(row.pages);
        // Has to follow the page count, which would otherwise clamp the index to an empty
        // document.
        document->setLastOpenedPage(row.lastOpened);
        EXPECT_EQ(document->progressText(), QString::fromLatin1(row.expected))
            << row.pages << " pages, at " << row.lastOpened;
        EXPECT_EQ(document->subtext(), document->progressText());
    }
}

TEST_F(DocumentStatus, Subtexts)
{
    const auto document = makeDocument();
    document->setFileType(Document::FileType::Pdf);
    document->setDownloading(true);
    EXPECT_EQ(document->subtext(), QStringLiteral("Transferring"));
    // The download is still going on, so this also shows that the password text takes precedence
    // over the transfer.
    document->setLockedByPassword(true);
    EXPECT_EQ(document->subtext(), QStringLiteral("Password protected PDF"));
}

TEST_F(DocumentStatus, TemplatesOfPages)
{
    const QStringList ids {entry::createUuidString(), entry::createUuidString(),
                           entry::createUuidString()};
    const auto document = makeDocument();
    document->setPageAndTemplateLists(ids, {"A", "B", "C"}, {});
    EXPECT_EQ(document->templateForPage(1), QStringLiteral("B"));
    CategoryLogCapture log("qz.document.entry");
    // One step past either end gives Blank, with one warning for each request.
    EXPECT_EQ(document->templateForPage(-1), QStringLiteral("Blank"));
    EXPECT_EQ(document->templateForPage(3), QStringLiteral("Blank"));
    EXPECT_EQ(log.messages(QtWarningMsg).size(), 2);

    // Without a page map, a list shorter than the pages gives "Blank" quietly.
    const auto older = loadDocument(writeDocument(
        QJsonObject {{"formatVersion", 1}, {"fileType", "notebook"}, {"pageCount", 5}}));
    // Written after the document was loaded, so the templates are unknown to it until
    // loadPagedata() reads them.
    writeFile(older->id().toString() + QStringLiteral(".pagedata"), "A\nB\nC\n");
    ASSERT_FALSE(older->hasPageMap());
    CategoryLogCapture quiet("qz.document.entry");
    older->loadPagedata();
    // Three templates for five pages: the page at index 4 has no line of its own and gets the last
    // one, C, without a warning.
    EXPECT_EQ(older->templateForPage(4), QStringLiteral("C"));
    EXPECT_TRUE(quiet.messages(QtWarningMsg).isEmpty());
}

} // namespace
