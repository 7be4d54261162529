/*
 * Drives the document controller over a real library and checks what it starts, refuses, logs and
 * calls back. Most tests follow one path: notebook() builds a document, an operation returns
 * whether a task was started, onlyTask() may look at that task, and idle() lets it finish before
 * pages, locks and recorded callbacks are read. The order matters, since a task can be inspected
 * only before idle(), and its results only after. Refusals are told apart by the warning in the
 * controller's log category, and many cases are rows of a table that share one document, so page
 * counts add up over the rows.
 */
#include "document-controller-test-support.h"

#include "entry/documentstatetasks.h"
#include "entry/pagetasks.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <optional>

using namespace pefm::libs::library;
using librarytest::DocumentControllerTest;
using qztest::CategoryLogCapture;
using Locality = pefm::libs::navigation::ISelectiveSync::Locality;

namespace {

// Captures that check the controller's own warnings listen to this category. The checks for the
// task tracker and for sleep name other categories, because those messages are logged elsewhere.
constexpr char kDocumentControllerCategory[] = "qz.entry.documentcontroller";

// The one task the controller runs, as the type it should be.
template<typename T>
T *onlyTask(const DocumentController &controller)
{
    // Call this straight after starting an operation. The raw pointer is not owned by the caller,
    // so read the task before idle() lets it end. The result is null when there is not exactly one
    // task, or when the one task has another type. Since qobject_cast accepts subclasses, a match
    // on a base type does not prove the exact type.
    const auto tasks = controller.runningTasks();
    EXPECT_EQ(tasks.size(), 1u);
    return tasks.size() == 1 ? qobject_cast<T *>(tasks.front().get()) : nullptr;
}

TEST_F(DocumentControllerTest, AddsAPageWhereAskedAndCallsBackOnceWithoutArguments)
{
    // Two pages, at indexes 0 and 1, so a page added at index 1 lands between them and cannot be
    // confused with one appended at the end.
    const auto doc = notebook(2);
    ASSERT_NE(doc, nullptr);
    const QString pageId = QStringLiteral("5b0f6a1c-2d3e-4f50-8a6b-7c8d9e0f1a2b");
    // Braces and upper case are accepted; the page gets the plain lower-case id.
    ASSERT_TRUE(documents->addPageWithTemplateAndPageSize(
        doc->id(), 1, QStringLiteral("P Grid small"), QSizeF(1404, 1872), recorder(),
        u'{' + pageId.toUpper() + u'}'));
    // Read before idle(), so a callback made directly inside the call would show up here.
    EXPECT_TRUE(calls().isEmpty()) << "not before the worker has added the page";
    ASSERT_TRUE(idle());
    // One entry of value 0 means one call with no arguments. A second call would add an entry, and
    // an argument would change the number.
    EXPECT_EQ(calls(), QList<int> {0});
    EXPECT_EQ(doc->pageCount(), 3);
    EXPECT_EQ(doc->pageIdAt(1), pageId);
    EXPECT_EQ(doc->templateForPage(1), QStringLiteral("P Grid small"));
    // The lock taken for the task has been given back by the time the controller is idle.
    EXPECT_EQ(doc->lockLevel(), 0);
}

TEST_F(DocumentControllerTest, PassesOnlyValidPaperSizes)
{
    const auto doc = notebook(1);
    // The line is drawn by QSizeF's notion of valid, which is both sides zero or more. So (-1,
    // 500) is dropped because of its width alone, while (0, 0) goes through although it is empty.
    const struct
    {
        const char *name;
        QSizeF given;
        std::optional<QSizeF> passed;
    } rows[] = {
        {"left out", QSizeF(-1, -1), std::nullopt},
        {"negative width", QSizeF(-1, 500), std::nullopt},
        {"zero by zero is valid", QSizeF(0, 0), QSizeF(0, 0)},
        {"a size", QSizeF(1404, 1872), QSizeF(1404, 1872)},
    };
    for (const auto &row : rows) {
        ASSERT_TRUE(documents->addPageWithTemplateAndPageSize(doc->id(), -1, {}, row.given))
            << row.name;
        // The task is fetched again for every row and read before that row's idle(); the pointer
        // from the row before is stale by then.
        const auto *task = onlyTask<AddPageTask>(*documents);
        ASSERT_NE(task, nullptr) << row.name;
        EXPECT_EQ(task->paperSize, row.passed) << row.name;
        EXPECT_EQ(task->templateName, std::optional<QString>(QString()))
            << row.name << ": the template name goes on even when empty";
        // This asks whether the optional holds a value, not whether the value is zero. A page
        // index of 0 would fail here.
        EXPECT_FALSE(task->paperSizeFromPage) << row.name;
        EXPECT_TRUE(task->pageId.isNull()) << row.name;
        ASSERT_TRUE(idle());
    }

    ASSERT_TRUE(documents->addPageWithTemplateAndPaperSizeFromPage(doc->id(), 0, {}, -1));
    const auto *task = onlyTask<AddPageTask>(*documents);
    ASSERT_NE(task, nullptr);
    // The -1 is not turned into "no page": the optional holds a value, and making sense of it is
    // left to the task.
    EXPECT_EQ(task->paperSizeFromPage, std::optional<int>(-1)) << "passed unchanged";
    EXPECT_FALSE(task->paperSize);
    ASSERT_TRUE(idle());
    // One page at the start, four from the rows and one sized from a page: 1 + 4 + 1 = 6. The last
    // add thus succeeded with -1 as its page index too.
    EXPECT_EQ(doc->pageCount(), 6);
}

TEST_F(DocumentControllerTest, RefusesToAddAPageItCannotAdd)
{
    const auto doc = notebook(1);
    const entry::Id unknown(QStringLiteral("6f1e2d3c-4b5a-4978-8a6b-5c4d3e2f1a0b"));
    // The first two rows pair a bad page id with an unknown document. Getting the uuid warning
    // there shows that the page id is checked first. The last two rows use the real document, so
    // that only the page id or the lock can be the reason.
    const struct
    {
        const char *name;
        entry::Id document;
        QString pageUuid;
        bool lockedElsewhere;
        QString warning;
    } rows[] = {
        {"a page id that is no uuid, before the document is looked up", unknown,
         QStringLiteral("page-1"), false, QStringLiteral("attempting to use invalid UUID page-1")},
        {"the nil uuid", unknown, QStringLiteral("00000000-0000-0000-0000-000000000000"), false,
         QStringLiteral("attempting to use invalid UUID")},
        {"a page id the document has", doc->id(), doc->pageIdAt(0), false,
         QStringLiteral("Cannot add page; %1 already exists in map").arg(doc->pageIdAt(0))},
        {"a document locked by another process",
         doc->id(),
         {},
         true,
         QStringLiteral("document unlocked or outdated")},
    };
    for (const auto &row : rows) {
        // Declared inside the loop, so the foreign lock lasts through this row's checks and is
        // released before the next row.
        std::unique_ptr<FileLocker> holder;
        if (row.lockedElsewhere)
            holder = holdElsewhere(row.document);
        CategoryLogCapture log(kDocumentControllerCategory);
        EXPECT_FALSE(documents->addPageWithTemplateAndPageSize(row.document, -1, {}, QSizeF(-1, -1),
                                                               recorder(), row.pageUuid))
            << row.name;
        EXPECT_TRUE(librarytest::loggedLine(log, row.warning)) << row.name;
        EXPECT_FALSE(documents->isRunningTasks()) << row.name;
        // Holds for refusals before and after the lock is asked for: no path out of the call may
        // leave a lock level behind.
        EXPECT_EQ(doc->lockLevel(), 0) << row.name;
    }
    // Waiting first makes the next check stronger: a refused call's callback is not made later
    // either.
    ASSERT_TRUE(idle());
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(doc->pageCount(), 1);
}

TEST_F(DocumentControllerTest, EveryOperationRefusesWhatIsNoDocument)
{
    // The valid partner for copying and moving between two documents, so the id under test is the
    // only thing wrong with the call.
    const auto doc = notebook(1);
    const entry::Id folder = library->createCollection({}, QStringLiteral("Folder"));
    using Operation = std::function<bool(const entry::Id &)>;
    // The operations are wrapped as functions of one id, so that nine of them can be run against
    // three bad ids, 27 refusals in all. Two-document operations appear once for each side tested.
    // A new operation that takes a document id belongs here with its warning.
    const struct
    {
        const char *name;
        Operation operation;
        const char *warning;
    } rows[] = {
        {"add", [&](const entry::Id &id) { return documents->addPageWithTemplateAndPageSize(id); },
         "add page passed a null document"},
        {"add with the size of a page",
         [&](const entry::Id &id) {
             return documents->addPageWithTemplateAndPaperSizeFromPage(id);
         },
         "add page passed a null document"},
        {"delete", [&](const entry::Id &id) { return documents->deletePages(id, {0}); },
         "Invalid document when deleting pages"},
        {"copy from it",
         [&](const entry::Id &id) { return documents->copyPages(id, {0}, doc->id(), 0); },
         "Invalid source and/or target while moving.."},
        {"copy into it",
         [&](const entry::Id &id) { return documents->copyPages(doc->id(), {0}, id, 0); },
         "Invalid source and/or target while moving.."},
        {"move into it",
         [&](const entry::Id &id) { return documents->movePages(doc->id(), {0}, id, 0); },
         "Invalid source and/or target while moving.."},
        {"template",
         [&](const entry::Id &id) { return documents->setTemplateForPage(id, 0, "Blank"); },
         "setTemplateForPage passed null document"},
        {"quick-notes paper size",
         [&](const entry::Id &id) {
             return documents->setPaperSizeForJotleafPage(id, QSizeF(100, 100));
         },
         "setPaperSizeForJotleafPage passed a null document"},
        {"background filter",
         [&](const entry::Id &id) { return documents->setViewBackgroundFilter(id, "sepia"); },
         "invalid document..."},
    };
    // Three different ways to be no document: an id the library does not know, an empty id, and an
    // id that does exist but belongs to a collection. The last one fails if the lookup checks only
    // for existence.
    const std::pair<const char *, entry::Id> ids[] = {
        {"unknown id", entry::Id(QStringLiteral("7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d"))},
        {"the root folder's empty id", entry::Id()},
        {"a folder", folder},
    };
    for (const auto &row : rows) {
        for (const auto &[what, id] : ids) {
            CategoryLogCapture log(kDocumentControllerCategory);
            EXPECT_FALSE(row.operation(id)) << row.name << ", " << what;
            // The whole list is compared, so a second warning fails the test as well. The null
            // check has to end the operation, not just log.
            EXPECT_EQ(log.messages(QtWarningMsg), QStringList {QString::fromUtf8(row.warning)})
                << row.name << ", " << what;
        }
    }
    EXPECT_FALSE(documents->isRunningTasks());
}

TEST_F(DocumentControllerTest, FreeSpaceAtTheLimitRefusesAddingAndCopying)
{
    const auto doc = notebook(1);
    // 512 * 1024 * 1024 bytes. The space must be greater than this: 536870912 is refused and
    // 536870913 is enough.
    constexpr qint64 Required = 536870912;
    const struct
    {
        const char *name;
        std::optional<qint64> space;
        bool started;
    } rows[] = {
        {"exactly 512 MiB", Required, false},
        {"one byte more", Required + 1, true},
        {"a volume that reports nothing", std::nullopt, false},
    };
    for (const auto &row : rows) {
        // An empty optional assigned here stands for a volume that gives no figure, which counts
        // as too little space. It is not the same as calling reset() on the setting, after which
        // the volume's own answer is used.
        fileSystem.reportedSpace = row.space;
        CategoryLogCapture log(kDocumentControllerCategory);
        EXPECT_EQ(documents->addPageWithTemplateAndPageSize(doc->id()), row.started) << row.name;
        ASSERT_TRUE(idle());
        EXPECT_EQ(documents->copyPages(doc->id(), {0}, doc->id(), 0), row.started) << row.name;
        ASSERT_TRUE(idle());
        // The order in the list is the order of the calls above, the add first and then the copy.
        const QStringList expected = row.started
            ? QStringList()
            : QStringList {"Cannot add page, running out of disk space..",
                           "Running low on disk space, not copying.."};
        EXPECT_EQ(log.messages(QtWarningMsg), expected) << row.name;
    }
    // Only the middle row changes the notebook, by one added and one copied page: 1 + 1 + 1 = 3.
    EXPECT_EQ(doc->pageCount(), 3);
}

TEST_F(DocumentControllerTest, CopiesIntoANotebookWhosePageFolderDoesNotExistYet)
{
    const auto source = notebook(2);
    const auto fresh = documentOf(controller->createDocument({}, QStringLiteral("Fresh")));
    ASSERT_NE(fresh, nullptr);
    // The precondition of the whole test. If creating a document made the folder at once, the copy
    // below would pass without testing anything.
    ASSERT_FALSE(QFileInfo::exists(fresh->files().documentFilePrefix()));
    // The volume's own answer, which a path that does not exist does not get.
    fileSystem.reportedSpace.reset();
    // From here the result depends on the machine. The same limit is asked about the root folder,
    // which does exist, so a full disk skips the test, while a failure to measure the missing page
    // folder still fails it.
    if (!Library::hasEnoughFreeSpaceAt(root()))
        GTEST_SKIP() << "the test folder's volume has less than 512 MiB free";
    ASSERT_TRUE(documents->copyPages(source->id(), {1}, fresh->id(), 0));
    ASSERT_TRUE(idle());
    // The page the new notebook started with, and the copied one.
    EXPECT_EQ(fresh->pageCount(), 2);
}

TEST_F(DocumentControllerTest, CopiesWithinADocumentAndIntoAnother)
{
    const auto source = notebook(2);
    const auto target = notebook(1, QStringLiteral("Target"));
    const QStringList sourcePages = source->pageIds();

    // Index 2 is one past the last page, so the copy is appended and the first two ids must stay
    // as they were.
    ASSERT_TRUE(documents->copyPages(source->id(), {0}, source->id(), 2));
    const auto *within = onlyTask<CopyPagesTask>(*documents);
    ASSERT_NE(within, nullptr);
    // The external task is a kind of copy task, so the match above would accept it too. This line
    // is what shows that the plain one was chosen for a copy within one document.
    EXPECT_EQ(qobject_cast<const CopyExternalPagesTask *>(within), nullptr);
    ASSERT_TRUE(idle());
    ASSERT_EQ(source->pageCount(), 3);
    EXPECT_EQ(source->pageIds().mid(0, 2), sourcePages);

    // The same call with another target document picks the external task. The target grows from
    // one page to three.
    ASSERT_TRUE(documents->copyPages(source->id(), {0, 1}, target->id(), 0));
    EXPECT_NE(onlyTask<CopyExternalPagesTask>(*documents), nullptr);
    ASSERT_TRUE(idle());
    EXPECT_EQ(target->pageCount(), 3);
    EXPECT_EQ(source->pageCount(), 3) << "a copy leaves its source as it was";
    EXPECT_EQ(source->lockLevel(), 0);
    EXPECT_EQ(target->lockLevel(), 0);
}

TEST_F(DocumentControllerTest, MovesWithinADocument)
{
    const auto doc = notebook(3);
    const QStringList before = doc->pageIds();
    // The target index counts positions before the page is taken out: with pages a, b, c, moving
    // index 0 to 3 gives b, c, a.
    ASSERT_TRUE(documents->movePages(doc->id(), {0}, doc->id(), 3, recorder()));
    ASSERT_TRUE(idle());
    EXPECT_EQ(calls(), QList<int> {0});
    EXPECT_EQ(doc->pageIds(), (QStringList {before[1], before[2], before[0]}));
}

TEST_F(DocumentControllerTest, MovesBetweenDocumentsByCopyingThenDeleting)
{
    const auto source = notebook(3);
    const auto target = notebook(1, QStringLiteral("Target"));
    const QStringList before = source->pageIds();
    // Of pages a, b, c the first and third go, so b stays behind, and the target has 1 + 2 = 3
    // pages. The move takes more than one task, yet the caller gets one callback.
    ASSERT_TRUE(documents->movePages(source->id(), {0, 2}, target->id(), 1, recorder()));
    ASSERT_TRUE(idle());
    EXPECT_EQ(calls(), QList<int> {0}) << "once, after the last step";
    EXPECT_EQ(source->pageIds(), QStringList {before[1]});
    EXPECT_EQ(target->pageCount(), 3);

    // A copy that fails part way stops the move: the source keeps every page, and what was
    // copied stays in the target.
    ASSERT_TRUE(documents->movePages(source->id(), {0, 7}, target->id(), 0, recorder()));
    ASSERT_TRUE(idle());
    // Still the single entry from the first move, since the list is not cleared in between.
    EXPECT_EQ(calls(), QList<int> {0}) << "no callback after a failed step";
    EXPECT_EQ(source->pageIds(), QStringList {before[1]});
    EXPECT_EQ(target->pageCount(), 4);
}

// What a copy, a deletion or a move did is taken back by the page ids the QML read before:
// the copies deleted, the deleted pages restored at their places with their tags, the moved
// ones put back in their order; each step calls back once it has finished, the copy too.
TEST_F(DocumentControllerTest, PageOperationsAreTakenBackByTheirPageIds)
{
    const auto doc = notebook(3);
    const QStringList before = doc->pageIds();

    ASSERT_TRUE(documents->copyPages(doc->id(), {0}, doc->id(), 3, recorder()));
    ASSERT_TRUE(idle());
    ASSERT_EQ(doc->pageCount(), 4);
    // The copy was put at index 3, so deleting index 3 takes back exactly that page and leaves the
    // original ids in their order.
    ASSERT_TRUE(documents->deletePages(doc->id(), {3}, recorder()));
    ASSERT_TRUE(idle());
    EXPECT_EQ(doc->pageIds(), before);

    // A deleted page comes back with its tags.
    doc->setPageTags(QList<int> {2}, {QStringLiteral("Work")}, {});
    // Two pages that are not neighbours, so restoring has to find a separate place for each one
    // around the page that stayed.
    ASSERT_TRUE(documents->deletePages(doc->id(), {0, 2}, recorder()));
    ASSERT_TRUE(idle());
    ASSERT_EQ(doc->pageIds(), QStringList {before[1]});
    // Here the first list names the pages to bring back and the order is left empty. The undo of
    // the move below does the reverse: no pages, but the full order.
    ASSERT_TRUE(documents->restorePages(doc->id(), {before[0], before[2]}, {}, recorder()));
    ASSERT_TRUE(idle());
    EXPECT_EQ(doc->pageIds(), before);
    const std::vector<PageTag> tags = doc->pageTagsForPages({0, 1, 2});
    ASSERT_EQ(tags.size(), 1u);
    // The tag is found by page id, so it belongs to the restored page itself and not to whatever
    // is now at index 2.
    EXPECT_EQ(tags.front().pageId(), before[2]);
    EXPECT_EQ(tags.front().name(), QStringLiteral("Work"));

    ASSERT_TRUE(documents->movePages(doc->id(), {0}, doc->id(), 3, recorder()));
    ASSERT_TRUE(idle());
    // Without this, a move that did nothing would make the restore below look successful.
    ASSERT_NE(doc->pageIds(), before);
    ASSERT_TRUE(documents->restorePages(doc->id(), {}, before, recorder()));
    ASSERT_TRUE(idle());
    EXPECT_EQ(doc->pageIds(), before);
    // Six zeros, not the two values 6 and 0: copy, delete, delete, restore, move and restore
    // called back once each.
    EXPECT_EQ(calls(), QList<int>(6, 0));
    EXPECT_EQ(doc->lockLevel(), 0);
}

TEST_F(DocumentControllerTest, MovingIntoADocumentOfNoFileTypeTakesNoLock)
{
    const auto source = notebook(1);
    const auto target = notebook(1, QStringLiteral("Target"));
    target->setFileType(Document::FileType::Undefined);
    // With the target locked elsewhere, any attempt to lock it would be contested and raise the
    // signal watched below. No signal therefore means that the file type is checked before the
    // lock is asked for.
    const auto holder = holdElsewhere(target->id());
    QSignalSpy contested(target.get(), &Entry::lockContested);
    CategoryLogCapture log(kDocumentControllerCategory);
    EXPECT_FALSE(documents->movePages(source->id(), {0}, target->id(), 0));
    EXPECT_EQ(log.messages(QtWarningMsg), QStringList {"Incorrect target filetype while moving.."});
    EXPECT_TRUE(contested.isEmpty());
}

TEST_F(DocumentControllerTest, MovingAndDeletingWaitForEveryRunningTask)
{
    const auto doc = notebook(2);
    const auto other = notebook(1, QStringLiteral("Other"));
    // The running task belongs to another document on purpose: moving, deleting and restoring are
    // held back by any task of the controller, not just by one on the same document. Nothing may
    // wait between here and the refusals, or the task could end first.
    ASSERT_TRUE(documents->addPageWithTemplateAndPageSize(other->id()));
    {
        CategoryLogCapture log(kDocumentControllerCategory);
        EXPECT_FALSE(documents->movePages(doc->id(), {0}, doc->id(), 1, recorder()));
        EXPECT_FALSE(documents->deletePages(doc->id(), {0}, recorder()));
        EXPECT_FALSE(documents->restorePages(doc->id(), {}, doc->pageIds(), recorder()));
        EXPECT_EQ(
            log.messages(QtWarningMsg),
            (QStringList {"Will not allow moving pages while other tasks are in progress",
                          "Will not allow deleting pages while other tasks are in progress",
                          "Will not allow restoring pages while other tasks are in progress"}));
        // Adding and copying do not wait.
        EXPECT_TRUE(documents->addPageWithTemplateAndPaperSizeFromPage(doc->id(), -1, {}, 0));
        EXPECT_TRUE(documents->copyPages(doc->id(), {0}, doc->id(), 0));
    }
    ASSERT_TRUE(idle());
    EXPECT_TRUE(calls().isEmpty());
    // The add and the copy, on top of the first two pages. The refused calls left no trace, and
    // were not queued for later.
    EXPECT_EQ(doc->pageCount(), 4);

    // While its callback runs, the finished task still counts.
    std::optional<bool> deletedInside;
    // The optional separates two outcomes: empty would mean that the callback did not run, false
    // that it ran and the deletion was refused. So a follow-up deletion cannot be started from
    // inside a callback. The lambda writes to a local variable, so idle() has to finish before the
    // scope ends.
    ASSERT_TRUE(documents->addPage(
        doc, -1, std::nullopt, std::nullopt, std::nullopt,
        [&] { deletedInside = documents->deletePages(doc, {0}, {}); }, QUuid()));
    ASSERT_TRUE(idle());
    EXPECT_EQ(deletedInside, std::optional<bool>(false));

    ASSERT_TRUE(documents->deletePages(doc->id(), {0, 1}, recorder()));
    ASSERT_TRUE(idle());
    EXPECT_EQ(calls(), QList<int> {0});
    // Four pages, plus the one just added, minus two: 4 + 1 - 2 = 3.
    EXPECT_EQ(doc->pageCount(), 3);
}

TEST_F(DocumentControllerTest, CallbacksAreCalledAsFunctionsOnly)
{
    const auto doc = notebook(1);
    // The negative numbers are markers pushed before the error, so they show that the function did
    // run. A thrown and a returned error give the same kind of warning, because QJSValue hands
    // both back as an error value. Values that cannot be called are passed over without a warning,
    // and the page is still added.
    const struct
    {
        const char *name;
        const char *callback;
        QList<int> calls;
        QStringList warnings;
    } rows[] = {
        {"a function, with no arguments",
         "(function () { calls.push(arguments.length); })",
         {0},
         {}},
        {"a function that throws",
         "(function () { calls.push(-1); throw new Error('boom'); })",
         {-1},
         {"Error in js callback: Error: boom"}},
        {"a function that returns an error",
         "(function () { calls.push(-2); return new Error('bad'); })",
         {-2},
         {"Error in js callback: Error: bad"}},
        {"a number", "5", {}, {}},
        {"undefined", "undefined", {}, {}},
    };
    for (const auto &row : rows) {
        // Empties the global list the scripts push to, so each row sees only its own calls.
        script("calls = [];");
        CategoryLogCapture log(kDocumentControllerCategory);
        ASSERT_TRUE(documents->addPageWithTemplateAndPageSize(doc->id(), -1, {}, QSizeF(-1, -1),
                                                              script(row.callback)))
            << row.name;
        ASSERT_TRUE(idle());
        EXPECT_EQ(calls(), row.calls) << row.name;
        EXPECT_EQ(log.messages(QtWarningMsg), row.warnings) << row.name;
    }
}

TEST_F(DocumentControllerTest, NoCallbackWhenTheControllerGoesFirst)
{
    const auto doc = notebook(1);
    ASSERT_TRUE(
        documents->addPageWithTemplateAndPageSize(doc->id(), -1, {}, QSizeF(-1, -1), recorder()));
    CategoryLogCapture log("qz.shared.tasktracker", true);
    // From here idle() must not be used, because it reads the controller just destroyed; hence the
    // fixed wait below. TearDown() resets the pointer again, which does nothing on an empty one.
    documents.reset();
    EXPECT_EQ(log.messages(QtDebugMsg), QStringList {"Still running 1 tasks"});
    // The worker's job still runs; its end reaches no one.
    QTest::qWait(300);
    EXPECT_TRUE(calls().isEmpty());
    // The document is still held by this test, and its lock was given back although the controller
    // was gone when the job ended.
    EXPECT_EQ(doc->lockLevel(), 0);
}

TEST_F(DocumentControllerTest, SetsATemplateWithASizeOnlyFromASizeValue)
{
    const auto doc = notebook(1);
    // Only a QSizeF wrapped by the engine counts as a size. A number or a plain object with width
    // and height is treated like no size, and the template is still set. A real size with a zero
    // side is refused outright, stricter than when adding a page, where 0 by 0 is passed on.
    const struct
    {
        const char *name;
        QJSValue paperSize;
        bool started;
        std::optional<QSizeF> passed;
    } rows[] = {
        {"no size", QJSValue(), true, std::nullopt},
        {"a size", js.toScriptValue(QSizeF(1404, 1872)), true, QSizeF(1404, 1872)},
        {"a number", QJSValue(12), true, std::nullopt},
        {"an object", script("({ width: 10, height: 10 })"), true, std::nullopt},
        {"width zero", js.toScriptValue(QSizeF(0, 1872)), false, std::nullopt},
    };
    for (const auto &row : rows) {
        CategoryLogCapture log(kDocumentControllerCategory);
        EXPECT_EQ(documents->setTemplateForPage(doc->id(), 0, QStringLiteral("P Lines medium"),
                                                row.paperSize),
                  row.started)
            << row.name;
        // A task exists only if the call was accepted; a refused row must leave a warning instead.
        if (row.started) {
            const auto *task = onlyTask<SetPageTemplateTask>(*documents);
            ASSERT_NE(task, nullptr) << row.name;
            EXPECT_EQ(task->paperSize, row.passed) << row.name;
        } else {
            EXPECT_EQ(log.messages(QtWarningMsg),
                      QStringList {"invalid paper size when setting template"})
                << row.name;
        }
        ASSERT_TRUE(idle());
    }
    EXPECT_EQ(doc->templateForPage(0), QStringLiteral("P Lines medium"));
}

TEST_F(DocumentControllerTest, ChangesThePaperSizeOfAOnePageQuickNotesNotebookOnly)
{
    // The quick notes are recognised by their name, so three notebooks share it, and each of the
    // other two breaks one more condition: the page count, or being outside the trash. The
    // notebook with another name breaks only the name.
    const auto jotleaf = notebook(1, Document::jotleafName());
    const auto twoPages = notebook(2, Document::jotleafName());
    const auto trashed = notebook(1, Document::jotleafName());
    ASSERT_TRUE(controller->moveEntriesToTrash({trashed->id()}));
    const auto other = notebook(1, QStringLiteral("Notes"));
    const struct
    {
        const char *name;
        std::shared_ptr<Document> document;
        QSizeF size;
        bool started;
        QList<int> calls;
    } rows[] = {
        {"the quick notes", jotleaf, QSizeF(1404, 1872), true, {0}},
        {"two pages", twoPages, QSizeF(1404, 1872), false, {}},
        {"in the trash", trashed, QSizeF(1404, 1872), false, {}},
        {"another notebook", other, QSizeF(1404, 1872), false, {}},
        // Started, then failed by the task: no callback.
        {"no size", jotleaf, QSizeF(), true, {}},
    };
    // The return value and the callback answer different questions: whether a task started, and
    // whether it succeeded. The row with an invalid size gives true and yet no call, so a caller
    // cannot take true for success.
    for (const auto &row : rows) {
        script("calls = [];");
        CategoryLogCapture log(kDocumentControllerCategory);
        EXPECT_EQ(documents->setPaperSizeForJotleafPage(row.document->id(), row.size, recorder()),
                  row.started)
            << row.name;
        if (!row.started) {
            EXPECT_EQ(
                log.messages(QtWarningMsg),
                QStringList {"Changing paper size is only allowed for Jotleafs that has one page."})
                << row.name;
        }
        ASSERT_TRUE(idle());
        EXPECT_EQ(calls(), row.calls) << row.name;
    }
}

TEST_F(DocumentControllerTest, StoresTheBackgroundFilterOnlyUnderTheDocumentsLock)
{
    const auto doc = notebook(1);
    EXPECT_TRUE(documents->setViewBackgroundFilter(doc->id(), QStringLiteral("sepia")));
    EXPECT_EQ(doc->viewBackgroundFilter(), QStringLiteral("sepia"));
    EXPECT_EQ(doc->lockLevel(), 0);
    // Read from disk, not from the document, because the value in memory would look the same if
    // nothing had been saved.
    EXPECT_TRUE(
        qztest::readFile(path(doc->id().toString() + QStringLiteral(".content"))).contains("sepia"))
        << "stored when the lock was given back";

    // Another process holds the document: nothing is changed that no one would store.
    const auto holder = holdElsewhere(doc->id());
    CategoryLogCapture log(kDocumentControllerCategory);
    EXPECT_FALSE(documents->setViewBackgroundFilter(doc->id(), QStringLiteral("none")));
    // The value in memory must not change either, or it would differ from the file without
    // anything to write it later.
    EXPECT_EQ(doc->viewBackgroundFilter(), QStringLiteral("sepia"));
    EXPECT_EQ(log.messages(QtWarningMsg).size(), 1);
}

TEST_F(DocumentControllerTest, AppliesATextLayoutThroughATask)
{
    const auto doc = notebook(1);
    entry::file::EpubLayout layout;
    layout.fontName = QStringLiteral("Serif");
    layout.textScale = 1.5;
    ASSERT_TRUE(documents->setTextFormat(doc, layout));
    EXPECT_NE(onlyTask<TextFormattingTask>(*documents), nullptr);
    ASSERT_TRUE(idle());
    // The layout is compared as a whole, so fields left at their defaults have to survive the task
    // too.
    EXPECT_EQ(doc->epubLayout(), layout);

    EXPECT_FALSE(documents->setTextFormat(nullptr, layout));
    const auto holder = holdElsewhere(doc->id());
    CategoryLogCapture log(kDocumentControllerCategory);
    // A default layout differs from the one applied before, so this is a real change that only the
    // foreign lock stops.
    EXPECT_FALSE(documents->setTextFormat(doc, entry::file::EpubLayout()));
    EXPECT_EQ(log.messages(QtWarningMsg), QStringList {"document not locked or outdated..."});
    EXPECT_EQ(doc->lockLevel(), 0);
}

TEST_F(DocumentControllerTest, RequestsALocalityUnlessATaskWorksOnTheDocument)
{
    const auto doc = notebook(1);
    const auto other = notebook(1, QStringLiteral("Other"));
    QSignalSpy requested(doc.get(), &Document::localityRequested);

    EXPECT_TRUE(documents->requestLocality(doc, Locality::Synced));
    // Checked without idle() in between, so the signal has to come from inside the call. The
    // local-only request below is checked only after waiting.
    EXPECT_EQ(requested.count(), 1) << "at once, without a task";
    EXPECT_FALSE(documents->isRunningTasks());
    EXPECT_TRUE(documents->requestLocality(doc, Locality::LocalOnly));
    ASSERT_TRUE(idle());
    ASSERT_EQ(requested.count(), 2);
    // The locality is the second argument of the signal.
    EXPECT_EQ(requested.last().at(1).value<Locality>(), Locality::LocalOnly);

    ASSERT_TRUE(documents->addPageWithTemplateAndPageSize(doc->id()));
    {
        CategoryLogCapture log(kDocumentControllerCategory);
        EXPECT_FALSE(documents->requestLocality(doc, Locality::Cached));
        EXPECT_EQ(log.messages(QtWarningMsg),
                  QStringList {QStringLiteral("Document has active task when requesting locality: ")
                               + doc->id().toString()});
        EXPECT_TRUE(documents->requestLocality(other, Locality::Cached))
            << "a task of another document does not stand in the way";
    }
    ASSERT_TRUE(idle());
    // Still the two requests from before the task: the refused one was dropped, not delayed. The
    // request for the other document is not counted, since the spy watches only this one.
    EXPECT_EQ(requested.count(), 2);
    EXPECT_FALSE(documents->requestLocality(nullptr, Locality::Synced));
}

TEST_F(DocumentControllerTest, VetoesSleepWhileItRunsTasks)
{
    const auto doc = notebook(1);
    const ISlumberInhibit &wakelock = *documents->slumberInhibit();
    EXPECT_EQ(wakelock.name(), "pelloma.document.controller");
    EXPECT_TRUE(wakelock.canSlumber());
    // No wait before the checks below, so the task still counts as running when sleep is asked
    // for.
    ASSERT_TRUE(documents->addPageWithTemplateAndPageSize(doc->id()));
    {
        CategoryLogCapture log("qz.suspend.library", true);
        EXPECT_FALSE(wakelock.canSlumber());
        EXPECT_EQ(log.messages(QtDebugMsg),
                  QStringList {"Can't slumber, documentcontroller has running tasks"});
    }
    ASSERT_TRUE(idle());
    // The veto ends by itself with the last task; nothing has to be released by hand.
    EXPECT_TRUE(wakelock.canSlumber());
}

// Uses no fixture, because the fixture would set a library.
TEST(DocumentControllerDeathTest, AnOperationWithoutALibraryIsAProgrammingError)
{
    DocumentController controller;
    QSignalSpy changed(&controller, &DocumentController::libraryChanged);
    controller.setLibrary(nullptr);
    // Setting null where nothing was set is no change, so no signal is sent.
    EXPECT_TRUE(changed.isEmpty());
    // The statement runs in a child process, so the abort does not end the test run, and the text
    // is matched against that process's error output. The empty id shows that the library is
    // checked before the document.
    EXPECT_DEATH(controller.deletePages(entry::Id(), {0}),
                 "DocumentController's library was not set");
}

} // namespace
