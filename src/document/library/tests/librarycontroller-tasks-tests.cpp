#include "document-controller-test-support.h"

#include "entry/documentchapter.h"
#include "entry/exporttask.h"

#include "worker/exporterregistration.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace pefm::libs::library;
using librarytest::DocumentControllerTest;
using qztest::CategoryLogCapture;

namespace {

constexpr char kLibraryControllerCategory[] = "qz.library.controller";

// Raised on one thread and waited for on another without running the waiting thread's
// events: what a worker sent the document meanwhile stays queued, not yet heard.
class Flag
{
public:
    void raise()
    {
        {
            std::lock_guard lock(m_mutex);
            m_raised = true;
        }
        m_changed.notify_all();
    }
    bool wait(int milliseconds)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return m_raised; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_raised = false;
};

// While closed, every PDF renderer's read of its file waits at it, its password chosen.
class LoadGate
{
public:
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_waiting = 0;
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = false;
        }
        m_changed.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_closed; });
    }
    // Until a read waits at the closed gate.
    bool waitForARead(int milliseconds)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return m_waiting > 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_closed = false;
    int m_waiting = 0;
};

class GatedPdfRenderer : public PdfRenderer
{
public:
    explicit GatedPdfRenderer(std::shared_ptr<LoadGate> gate) : m_gate(std::move(gate)) { }
    bool initialize() override
    {
        m_gate->pass();
        return PdfRenderer::initialize();
    }

private:
    const std::shared_ptr<LoadGate> m_gate;
};

TEST_F(DocumentControllerTest, MovesPagesIntoANewNotebookAfterGivingItsId)
{
    const auto source = notebook(3, QStringLiteral("Source"));
    const entry::Id folder = library->createCollection({}, QStringLiteral("Folder"));
    const QStringList before = source->pageIds();

    const entry::Id id = controller->createDocumentFromExisting(folder, QStringLiteral("Split"),
                                                                source->id(), {0, 2}, recorder());
    ASSERT_FALSE(id.isEmpty());
    const auto created = documentOf(id);
    ASSERT_NE(created, nullptr) << "in the library at once";
    EXPECT_EQ(created->visibleName(), QStringLiteral("Split"));
    EXPECT_EQ(created->fileType(), Document::FileType::Notebook);
    EXPECT_EQ(created->parentId(), folder);
    EXPECT_TRUE(folderOf(folder)->contains(created));
    EXPECT_EQ(created->pageCount(), 0) << "the pages move later";
    EXPECT_TRUE(controller->isRunningTasks());
    EXPECT_TRUE(calls().isEmpty());

    ASSERT_TRUE(idle());
    EXPECT_EQ(calls(), QList<int> {0}) << "once, after the copy and the deletion";
    EXPECT_EQ(created->pageCount(), 2);
    EXPECT_EQ(source->pageIds(), QStringList {before[1]});
    EXPECT_EQ(source->lockLevel(), 0);
    EXPECT_EQ(created->lockLevel(), 0);
    EXPECT_TRUE(exists(id.toString() + QStringLiteral(".metadata")));
}

TEST_F(DocumentControllerTest, CreatesNoNotebookFromPagesItCannotMove)
{
    const auto source = notebook(2, QStringLiteral("Source"));
    const auto archived = notebook(2, QStringLiteral("Archived"));
    const entry::Id folder = library->createCollection({}, QStringLiteral("Folder"));
    const entry::Id unknown(QStringLiteral("2c3d4e5f-6a7b-4c8d-9e0f-1a2b3c4d5e6f"));
    const struct
    {
        const char *name;
        entry::Id parent;
        entry::Id source;
        std::optional<qint64> space;
        entry::Id lockedElsewhere;
        QString warning;
    } rows[] = {
        {"exactly 512 MiB free",
         folder,
         source->id(),
         536870912,
         {},
         QStringLiteral("Not enough free disk space, refusing to create new document")},
        {"a parent another process holds", folder, source->id(), qint64(1) << 40, folder,
         QStringLiteral("parent collection not locked")},
        {"no such source",
         folder,
         unknown,
         qint64(1) << 40,
         {},
         QStringLiteral("invalid source id %1, not creating new document").arg(unknown.toString())},
        {"a source another process holds", folder, source->id(), qint64(1) << 40, source->id(),
         QStringLiteral("source id %1, source unlocked or outdated").arg(source->id().toString())},
        // The page tasks refuse a document archived in the cloud; nothing may be half made.
        {"a source archived in the cloud",
         {},
         archived->id(),
         qint64(1) << 40,
         {},
         QStringLiteral("document not locked or outdated...")},
    };
    archived->setArchived(true);
    for (const auto &row : rows) {
        fileSystem.reportedSpace = row.space;
        std::unique_ptr<FileLocker> holder;
        if (!row.lockedElsewhere.isEmpty())
            holder = holdElsewhere(row.lockedElsewhere);
        const auto entries = library->documents().size();
        CategoryLogCapture log(kLibraryControllerCategory);
        EXPECT_TRUE(controller
                        ->createDocumentFromExisting(row.parent, QStringLiteral("Split"),
                                                     row.source, {0}, recorder())
                        .isEmpty())
            << row.name;
        EXPECT_TRUE(librarytest::loggedLine(log, row.warning)) << row.name;
        EXPECT_EQ(library->documents().size(), entries) << row.name << ": nothing inserted";
        EXPECT_FALSE(controller->isRunningTasks()) << row.name;
    }
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(source->pageCount(), 2);
    EXPECT_EQ(source->lockLevel(), 0);
}

TEST_F(DocumentControllerTest, LoadsATableOfContentsThroughATask)
{
    enqueue(source("Outline.pdf", pdftest::outlineDocument()));
    ASSERT_TRUE(drained());
    const auto document = onlyImported();
    ASSERT_NE(document, nullptr);
    QSignalSpy contents(document.get(), &Document::tableOfContentsUpdated);
    ASSERT_TRUE(controller->loadTableOfContents(document->id()));
    ASSERT_TRUE(idle());
    ASSERT_EQ(contents.count(), 1);
    EXPECT_FALSE(contents.first().first().value<QList<DocumentChapter>>().isEmpty());

    CategoryLogCapture log(kLibraryControllerCategory);
    EXPECT_FALSE(controller->loadTableOfContents(entry::Id()));
    const auto holder = holdElsewhere(document->id());
    EXPECT_FALSE(controller->loadTableOfContents(document->id()));
    EXPECT_EQ(log.messages(QtWarningMsg),
              (QStringList {"no document specified", "document not locked or outdated..."}));
    EXPECT_EQ(document->lockLevel(), 0);
}

TEST_F(DocumentControllerTest, OpensAProtectedDocumentWithoutLoggingThePassword)
{
    enqueue(source("Locked.pdf", pdftest::encryptedDocument()));
    ASSERT_TRUE(drained());
    const auto document = onlyImported();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->lockedByPassword());
    QSignalSpy refused(document.get(), &Document::invalidPassword);

    const QString wrong = QStringLiteral("hunter2-Wrong");
    const QString right = QString::fromLatin1(pdftest::EncryptedPassword);
    std::vector<QString> lines;
    {
        // Every category, debug lines included.
        CategoryLogCapture log("*", true);
        ASSERT_TRUE(controller->unlockWithPassword(document->id(), wrong));
        ASSERT_TRUE(idle());
        EXPECT_EQ(refused.count(), 1);
        EXPECT_TRUE(document->password().isEmpty()) << "a refused password is forgotten";
        ASSERT_TRUE(controller->unlockWithPassword(document->id(), right));
        ASSERT_TRUE(idle());
        lines = log.messages();
    }
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(document->pageCount(), 1);
    EXPECT_FALSE(lines.empty());
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(wrong)) << line.toStdString();
        EXPECT_FALSE(line.contains(right)) << line.toStdString();
    }

    CategoryLogCapture log(kLibraryControllerCategory);
    EXPECT_FALSE(controller->unlockWithPassword(entry::Id(), right));
    const auto holder = holdElsewhere(document->id());
    EXPECT_FALSE(controller->unlockWithPassword(document->id(), right));
    ASSERT_EQ(log.messages(QtWarningMsg).size(), 2);
    EXPECT_EQ(log.messages(QtWarningMsg).first(), QStringLiteral("no document specified"));
    EXPECT_EQ(document->lockLevel(), 0);
}

// An open document holds its worker, which remembers that its load failed: a wrong password,
// given twice as a person retyping it does, is refused each time, and the right one then
// opens the document all the same. The worker's first load, without a password, refuses no
// password the person gave: its answer, which may come after the person gave one, once
// counted as the refusal of a password not yet tried.
TEST_F(DocumentControllerTest, TheRightPasswordOpensADocumentWhoseWorkerRefusedAWrongOne)
{
    enqueue(source("Locked.pdf", pdftest::encryptedDocument()));
    ASSERT_TRUE(drained());
    const auto document = onlyImported();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->lockedByPassword());
    QSignalSpy refused(document.get(), &Document::invalidPassword);
    const DocumentWorkerPointer held
        = document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
    ASSERT_TRUE(held);
    // The first load has ended, its answer delivered, before the person gives a password.
    std::atomic<bool> loaded = false;
    held->requestThreadCallback([&loaded] { loaded = true; });
    ASSERT_TRUE(entrytest::waitUntil([&] { return loaded.load(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(refused.count(), 0);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_TRUE(controller->unlockWithPassword(document->id(), QStringLiteral("wrong")));
        ASSERT_TRUE(idle());
        EXPECT_EQ(refused.count(), attempt);
        EXPECT_TRUE(document->lockedByPassword());
    }
    ASSERT_TRUE(controller->unlockWithPassword(document->id(),
                                               QString::fromLatin1(pdftest::EncryptedPassword)));
    ASSERT_TRUE(idle());
    EXPECT_EQ(refused.count(), 2);
    EXPECT_FALSE(document->lockedByPassword());
    EXPECT_EQ(document->pageCount(), 1);
}

// A person may type the next password before the worker answered the one before, when the
// answer is slow: a refusal counts only for the password it answers, whichever comes first,
// and the latest password gets its own answer. The window once said that a password not yet
// tried, or the right one, was not correct, and the right one left the document locked.
TEST_F(DocumentControllerTest, ARefusalCountsOnlyForThePasswordItAnswers)
{
    enum class Next {
        // The worker refused the first password; the document has not heard it yet.
        WhileTheRefusalIsOnItsWay,
        // The worker reads the file with the first password.
        WhileTheFirstIsTried,
    };
    struct Row
    {
        const char *name;
        // None: the worker's own first load, which tries no password.
        const char *first;
        const char *second;
        Next next;
        int refusals;
        bool opened;
    };
    const char *const right = pdftest::EncryptedPassword;
    auto gate = std::make_shared<LoadGate>();
    rendererRegistry.add(QStringLiteral("pdf"),
                         [gate] { return std::make_unique<GatedPdfRenderer>(gate); });
    // A failed check must not leave the worker waiting at the gate.
    const struct OpenGate
    {
        ~OpenGate() { gate->open(); }
        std::shared_ptr<LoadGate> gate;
    } openGate {gate};
    for (const Row &row : {
             Row {"the right one as the worker's own load is refused", nullptr, right,
                  Next::WhileTheRefusalIsOnItsWay, 0, true},
             Row {"the right one as the worker's own load reads", nullptr, right,
                  Next::WhileTheFirstIsTried, 0, true},
             Row {"the right one as the wrong one's refusal comes", "wrong", right,
                  Next::WhileTheRefusalIsOnItsWay, 0, true},
             Row {"the right one as the wrong one is tried", "wrong", right,
                  Next::WhileTheFirstIsTried, 0, true},
             Row {"the wrong one retyped as its refusal comes", "wrong", "wrong",
                  Next::WhileTheRefusalIsOnItsWay, 1, false},
             Row {"the wrong one retyped as it is tried", "wrong", "wrong",
                  Next::WhileTheFirstIsTried, 1, false},
             Row {"another wrong one as the first is tried", "wrong", "also wrong",
                  Next::WhileTheFirstIsTried, 1, false},
         }) {
        SCOPED_TRACE(row.name);
        const size_t before = importedDocuments.size();
        enqueue(source(QStringLiteral("Locked %1.pdf").arg(before), pdftest::encryptedDocument()));
        ASSERT_TRUE(drained());
        ASSERT_EQ(importedDocuments.size(), before + 1);
        const auto document = importedDocuments.back();
        ASSERT_TRUE(document->lockedByPassword());
        QSignalSpy refused(document.get(), &Document::invalidPassword);
        const bool held = row.next == Next::WhileTheFirstIsTried;
        if (!row.first && held)
            gate->close();
        const DocumentWorkerPointer worker
            = document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
        ASSERT_TRUE(worker);
        if (row.first) {
            // The worker's own first load, without a password, has ended and been heard.
            std::atomic<bool> loaded = false;
            worker->requestThreadCallback([&loaded] { loaded = true; });
            ASSERT_TRUE(entrytest::waitUntil([&] { return loaded.load(); }, 20000));
            QCoreApplication::processEvents();
            if (held)
                gate->close();
            ASSERT_TRUE(
                controller->unlockWithPassword(document->id(), QString::fromLatin1(row.first)));
        }
        if (held) {
            ASSERT_TRUE(gate->waitForARead(20000));
        } else {
            const auto answered = std::make_shared<Flag>();
            worker->requestThreadCallback([answered] { answered->raise(); });
            ASSERT_TRUE(answered->wait(20000));
        }
        ASSERT_TRUE(
            controller->unlockWithPassword(document->id(), QString::fromLatin1(row.second)));
        gate->open();
        ASSERT_TRUE(idle());
        QCoreApplication::processEvents();

        EXPECT_EQ(refused.count(), row.refusals);
        EXPECT_EQ(document->lockedByPassword(), !row.opened);
        if (row.opened) {
            EXPECT_EQ(document->pageCount(), 1);
        }
        EXPECT_EQ(document->password().isEmpty(), !row.opened)
            << "a refused password is forgotten, the right one kept";
    }
}

// The password typed to open a document is the one its exports open it with: an export that
// asks for none of its own writes the file, and nothing refuses the password on the way.
TEST_F(DocumentControllerTest, AProtectedDocumentExportsWithThePasswordItWasOpenedWith)
{
    registerDocumentExporters(false);
    const struct ClearExporters
    {
        ~ClearExporters() { exporterRegistry.clear(); }
    } clearExporters;
    enqueue(source("Locked.pdf", pdftest::encryptedDocument()));
    ASSERT_TRUE(drained());
    const auto document = onlyImported();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(controller->unlockWithPassword(document->id(),
                                               QString::fromLatin1(pdftest::EncryptedPassword)));
    ASSERT_TRUE(idle());
    ASSERT_FALSE(document->lockedByPassword());
    QSignalSpy refused(document.get(), &Document::invalidPassword);
    using Type = DocumentWorkerExportSettings::Type;
    // The PNG export after the PDF one: a worker told an empty password by the first could
    // not render for the second.
    for (const Type type : {Type::Pdf, Type::Png}) {
        SCOPED_TRACE(static_cast<int>(type));
        const qztest::TempDir out;
        auto task = std::make_shared<ExportTask>();
        task->setDocument(document);
        task->settings.type = type;
        task->settings.path = out.path();
        QSignalSpy ready(task.get(), &ExportTask::filesReady);
        QSignalSpy messages(task.get(), &ExportTask::message);
        task->execute();
        ASSERT_TRUE(entrytest::waitUntil([&] { return !ready.isEmpty(); }, 20000));
        const QStringList paths = ready.first().at(1).toStringList();
        ASSERT_EQ(paths.size(), 1) << messages.value(0).value(0).toString().toStdString();
        EXPECT_GT(QFileInfo(paths.first()).size(), 0);
    }
    EXPECT_EQ(refused.count(), 0);
}

} // namespace
