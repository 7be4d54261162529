#include "documentimporter-test-support.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include "filesystem/native-path.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <algorithm>
#include <ostream>

using namespace pefm::libs::library;
using librarytest::DocumentImporterTest;

namespace {

struct SupportedCase
{
    const char *name;
    const char *url;
    bool supported;
};

void PrintTo(const SupportedCase &row, std::ostream *out)
{
    *out << row.name << " (" << row.url << ")";
}

class SupportedFormatTest : public ::testing::TestWithParam<SupportedCase>
{ };

TEST_P(SupportedFormatTest, LooksAtTheLastSuffixOfTheFileNameOnly)
{
    const DocumentImporter importer(nullptr);
    EXPECT_EQ(importer.isSupportedFormat(QUrl(QString::fromUtf8(GetParam().url))),
              GetParam().supported);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SupportedFormatTest,
    ::testing::Values(SupportedCase {"upperCasePdf", "file:///in/Report.PDF", true},
                      SupportedCase {"mixedCaseEpub", "file:///in/book.Epub", true},
                      SupportedCase {"bundle", "file:///in/plan.qzdoc", true},
                      SupportedCase {"remotePdf", "https://host/a.pdf", true},
                      SupportedCase {"zipOfAPdf", "file:///in/notes.pdf.zip", false},
                      SupportedCase {"noDot", "file:///in/pdf", false},
                      SupportedCase {"endsInADot", "file:///in/report.", false},
                      SupportedCase {"dotOnlyInTheFolder", "file:///in.pdf/report", false}),
    [](const auto &info) { return info.param.name; });

TEST_F(DocumentImporterTest, ImportsOneAtATimeAndHandsOverWhenTheQueueIsEmpty)
{
    const QUrl first = source("first.pdf", pdftest::simpleDocument(2));
    const QUrl broken = source("broken.pdf", "%PDF-1.4 nothing follows");
    const QUrl third = source("third.pdf", pdftest::simpleDocument(1));
    enqueue(first);
    enqueue(broken);
    enqueue(third);
    EXPECT_EQ(events,
              (QStringList {"started first.pdf", "started broken.pdf", "started third.pdf"}));
    ASSERT_TRUE(drained());
    EXPECT_EQ(events,
              (QStringList {"started first.pdf", "started broken.pdf", "started third.pdf",
                            "finished first.pdf", "failed broken.pdf", "finished third.pdf",
                            "imported first.pdf", "imported third.pdf"}));
    ASSERT_EQ(importedDocuments.size(), 2u);
    for (const auto &document : importedDocuments) {
        EXPECT_EQ(library->entry(document->id()), document);
        EXPECT_TRUE(document->parentId().isEmpty());
        EXPECT_EQ(document->lockLevel(), 0);
    }
    EXPECT_EQ(importedDocuments[0]->pageCount(), 2);
}

TEST_F(DocumentImporterTest, ARequestStillWaitingIsNotQueuedTwice)
{
    const QUrl running = source("running.pdf", pdftest::simpleDocument());
    const QUrl waiting = source("waiting.pdf", pdftest::simpleDocument());
    qztest::CategoryLogCapture log("qz.network.document.importer");
    enqueue(running);
    enqueue(waiting);
    enqueue(waiting);
    // The first one already runs, so it waits in the queue once more.
    enqueue(running);
    const auto messages = log.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         QStringLiteral("tried to enqueue same document twice")),
              1);
    ASSERT_TRUE(drained());
    EXPECT_EQ(events.count("imported waiting.pdf"), 1);
    EXPECT_EQ(events.count("imported running.pdf"), 2);
    EXPECT_EQ(events.count("started waiting.pdf"), 1);
}

TEST_F(DocumentImporterTest, ImportFromUrlsQueuesOnlySupportedFiles)
{
    const QUrl pdf = source("Report.pdf", pdftest::simpleDocument());
    const QUrl text = source("notes.txt", "text");
    EXPECT_FALSE(importer->importFromUrls({}, {}));
    EXPECT_FALSE(importer->importFromUrls({text}, {}));
    EXPECT_TRUE(events.isEmpty());
    const entry::Id folder = library->createCollection({}, QStringLiteral("In"));
    EXPECT_TRUE(importer->importFromUrls({text, pdf}, folder));
    ASSERT_TRUE(drained());
    const auto document = onlyImported();
    ASSERT_NE(document, nullptr);
    // A drop keeps the file's whole name.
    EXPECT_EQ(document->visibleName(), QStringLiteral("Report.pdf"));
    EXPECT_EQ(document->parentId(), folder);
}

struct PdfCase
{
    const char *name;
    QByteArray contents;
    QString visualName;
    const char *expectedName;
    int pages;
    int orientation;
    bool passwordLocked;
    // The title the file's metadata gives, which a PDF keeps beside its own name.
    const char *title = "";
};

void PrintTo(const PdfCase &row, std::ostream *out)
{
    *out << row.name << " (visual name '" << row.visualName.toStdString() << "')";
}

class PdfImportTest : public DocumentImporterTest, public ::testing::WithParamInterface<PdfCase>
{ };

TEST_P(PdfImportTest, MakesADocumentOfTheFile)
{
    const PdfCase &row = GetParam();
    const QUrl url = source("Report.pdf", row.contents);
    enqueue(url, row.visualName);
    ASSERT_TRUE(drained());
    const auto document = onlyImported();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->visibleName(), QString::fromUtf8(row.expectedName));
    EXPECT_EQ(document->fileType(), Document::FileType::Pdf);
    EXPECT_EQ(document->orientation(), row.orientation);
    EXPECT_EQ(document->lockedByPassword(), row.passwordLocked);
    EXPECT_EQ(document->coverPageNumberSetting(), 0);
    EXPECT_EQ(document->documentMetadata().value(QStringLiteral("title")).toString(),
              QString::fromUtf8(row.title));
    if (!row.passwordLocked) {
        EXPECT_EQ(document->pageCount(), row.pages);
    }
    // Copied, never moved.
    EXPECT_TRUE(QFileInfo::exists(url.toLocalFile()));
    EXPECT_EQ(qztest::readFile(document->externalDocumentPath()), row.contents);
    EXPECT_EQ(QFileInfo::exists(document->thumbnailPath(0)), !row.passwordLocked);
}

const QSizeF Portrait {595, 842};
const QSizeF Landscape {842, 595};

INSTANTIATE_TEST_SUITE_P(
    Files, PdfImportTest,
    ::testing::Values(
        PdfCase {"dialogGivesTheBaseName",
                 pdftest::simpleDocument(3, "A Title"),
                 {},
                 "Report",
                 3,
                 Qt::Vertical,
                 false,
                 "A Title"},
        PdfCase {"dropGivesTheFileName", pdftest::simpleDocument(1), "Report.pdf", "Report.pdf", 1,
                 Qt::Vertical, false},
        PdfCase {"allLandscape",
                 pdftest::pagesOfSizes({Landscape, Landscape}),
                 {},
                 "Report",
                 2,
                 Qt::Horizontal,
                 false},
        PdfCase {"mixed",
                 pdftest::pagesOfSizes({Landscape, Portrait}),
                 {},
                 "Report",
                 2,
                 Qt::Vertical,
                 false},
        PdfCase {"password", pdftest::encryptedDocument(), {}, "Report", 0, Qt::Vertical, true}),
    [](const auto &info) { return info.param.name; });

// A name that is not UTF-8 (a Latin-1 "Café"): a QString of it names no file, so the file
// is taken by the bytes of its name as its URL keeps them.
TEST_F(DocumentImporterTest, AFileWhoseNameIsNotUtf8IsImportedByItsBytes)
{
    const QByteArray folder = QFile::encodeName(sources.path());
    const QByteArray path = folder + "/Caf\xe9-latin1.pdf";
    const QByteArray contents = pdftest::simpleDocument(2);
    {
        const NativeHandle written(
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        ASSERT_TRUE(written);
        ASSERT_EQ(::write(written.get(), contents.constData(), contents.size()), contents.size());
    }
    const QUrl url = nativepath::fileUrl(path);
    enqueue(url);
    ASSERT_TRUE(drained());
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
    const auto document = onlyImported();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->visibleName(), QStringLiteral("Caf\uFFFD-latin1"));
    EXPECT_EQ(document->pageCount(), 2);
    EXPECT_EQ(qztest::readFile(document->externalDocumentPath()), contents);

    // Gone, or no regular file, by the same bytes: each refusal says so.
    const struct
    {
        const char *name;
        QByteArray path;
        bool fifo;
        DocumentImporter::Problem problem;
    } rows[] = {
        {"missing", folder + "/Gon\xe9.pdf", false, DocumentImporter::Problem::Missing},
        {"a pipe", folder + "/Pip\xe9.pdf", true, DocumentImporter::Problem::NotRegularFile},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.fifo)
            ASSERT_EQ(::mkfifo(row.path.constData(), 0600), 0);
        reported.clear();
        const QUrl refused = nativepath::fileUrl(row.path);
        enqueue(refused);
        ASSERT_TRUE(drained());
        EXPECT_EQ(reported,
                  QStringList {DocumentImporter::problemText(
                      row.problem, refused.fileName(QUrl::FullyDecoded))});
    }
}

TEST_F(DocumentImporterTest, AnUnreadableFileLeavesNothingInTheLibrary)
{
    const QStringList before = QDir(root()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    enqueue(source("broken.pdf", QByteArray("%PDF-1.7\n") + QByteArray(300, 'x')));
    ASSERT_TRUE(drained());
    EXPECT_EQ(events.last(), QStringLiteral("failed broken.pdf"));
    EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::NoDotAndDotDot), before);
}

struct RefusalCase
{
    const char *name;
    // Set up the refusal; returns the URL to import.
    std::function<QUrl(DocumentImporterTest &)> prepare;
    const char *debugLine;
    // What the person is told, with the file's name.
    DocumentImporter::Problem problem;
};

void PrintTo(const RefusalCase &row, std::ostream *out)
{
    *out << row.name;
}

class ImportRefusalTest : public DocumentImporterTest,
                          public ::testing::WithParamInterface<RefusalCase>
{
public:
    QUrl sourceFor(const QString &name, const QByteArray &contents)
    {
        return source(name, contents);
    }
    void setSpace(std::optional<qint64> space) { fileSystem.reportedSpace = space; }
};

TEST_P(ImportRefusalTest, FailsWithItsReason)
{
    const RefusalCase &row = GetParam();
    qztest::CategoryLogCapture log("qz.network.document.importer", true);
    const QUrl url = row.prepare(*this);
    enqueue(url);
    ASSERT_TRUE(drained());
    EXPECT_EQ(events.last(), QStringLiteral("failed ") + url.fileName());
    EXPECT_TRUE(importedDocuments.empty());
    EXPECT_TRUE(librarytest::loggedLine(log, QString::fromUtf8(row.debugLine))) << row.debugLine;
    EXPECT_EQ(reported, QStringList {DocumentImporter::problemText(row.problem, url.fileName())});
    EXPECT_EQ(QDir(root()).entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ImportRefusalTest,
    ::testing::Values(
        RefusalCase {"exactlyTheRequiredSpace",
                     [](DocumentImporterTest &test) {
                         auto &self = static_cast<ImportRefusalTest &>(test);
                         self.setSpace(536870912);
                         return self.sourceFor("a.pdf", pdftest::simpleDocument());
                     },
                     "Not enough free space to download", DocumentImporter::Problem::NoSpace},
        RefusalCase {"spaceUnknown",
                     [](DocumentImporterTest &test) {
                         auto &self = static_cast<ImportRefusalTest &>(test);
                         self.setSpace(std::nullopt);
                         return self.sourceFor("a.pdf", pdftest::simpleDocument());
                     },
                     "Not enough free space to download", DocumentImporter::Problem::NoSpace},
        RefusalCase {"notLocal",
                     [](DocumentImporterTest &) { return QUrl("https://example.org/a.pdf"); },
                     "Tried to drop a non-local file", DocumentImporter::Problem::NotLocal},
        RefusalCase {"removedAfterQueueing",
                     [](DocumentImporterTest &test) {
                         auto &self = static_cast<ImportRefusalTest &>(test);
                         const QUrl url = self.sourceFor("gone.pdf", pdftest::simpleDocument());
                         QFile::remove(url.toLocalFile());
                         return url;
                     },
                     "Dropped non-existent file", DocumentImporter::Problem::Missing},
        // No writer ever comes: reading it would block the import and the queue after it.
        RefusalCase {"fifoNamedAsAPdf",
                     [](DocumentImporterTest &test) {
                         auto &self = static_cast<ImportRefusalTest &>(test);
                         const QUrl url = self.sourceFor("fifo.pdf", {});
                         const QByteArray path = QFile::encodeName(url.toLocalFile());
                         EXPECT_EQ(::unlink(path.constData()), 0);
                         EXPECT_EQ(::mkfifo(path.constData(), 0600), 0);
                         return url;
                     },
                     "Dropped something that is not a regular file",
                     DocumentImporter::Problem::NotRegularFile},
        RefusalCase {"noRendererForTheType",
                     [](DocumentImporterTest &test) {
                         return static_cast<ImportRefusalTest &>(test).sourceFor("a.txt", "text");
                     },
                     "No renderer available to import document of type: txt",
                     DocumentImporter::Problem::Unsupported},
        RefusalCase {"textNamedAsAPdf",
                     [](DocumentImporterTest &test) {
                         return static_cast<ImportRefusalTest &>(test).sourceFor(
                             "notes.pdf", "Eggs, flour, milk.\n");
                     },
                     "Failed to read imported document", DocumentImporter::Problem::NotPdf},
        RefusalCase {"emptyPdf",
                     [](DocumentImporterTest &test) {
                         return static_cast<ImportRefusalTest &>(test).sourceFor("blank.pdf", {});
                     },
                     "Failed to read imported document", DocumentImporter::Problem::Empty},
        // Junk before the header is taken by readers, and so a PDF all the same.
        RefusalCase {"damagedPdfAfterJunk",
                     [](DocumentImporterTest &test) {
                         return static_cast<ImportRefusalTest &>(test).sourceFor(
                             "broken.pdf",
                             QByteArray(100, 'j') + "%PDF-1.7\n" + QByteArray(300, 'x'));
                     },
                     "Failed to read imported document", DocumentImporter::Problem::Damaged},
        // Repair finds the catalogue but no page tree: the document would open to nothing.
        RefusalCase {"pdfWithoutPages",
                     [](DocumentImporterTest &test) {
                         return static_cast<ImportRefusalTest &>(test).sourceFor(
                             "cut.pdf",
                             "%PDF-1.7\n1 0 obj\n<< /Type /Catalog >>\nendobj\n"
                             "trailer\n<< /Root 1 0 R >>\n%%EOF\n");
                     },
                     "Failed to read imported document", DocumentImporter::Problem::Damaged},
        // Nested so deep that every look-up of its page would cost minutes.
        RefusalCase {"pdfNestedTooDeep",
                     [](DocumentImporterTest &test) {
                         return static_cast<ImportRefusalTest &>(test).sourceFor(
                             "deep.pdf", pdftest::nestedPagesDocument(20000, false));
                     },
                     "Failed to read imported document", DocumentImporter::Problem::TooComplex},
        // The library's tests register no renderer for books: an EPUB fails like any type
        // without one (the program registers the EPUB renderer).
        RefusalCase {"epubWithoutItsRenderer",
                     [](DocumentImporterTest &test) {
                         return static_cast<ImportRefusalTest &>(test).sourceFor(
                             "book.epub", "PK\x03\x04 not much of a book");
                     },
                     "No renderer available to import document of type: epub",
                     DocumentImporter::Problem::Unsupported}),
    [](const auto &info) { return info.param.name; });

TEST_F(DocumentImporterTest, TheUsersFileGoesOnlyAfterASuccessfulImport)
{
    const QUrl good = source("good.pdf", pdftest::simpleDocument());
    const QUrl broken = source("broken.pdf", "%PDF-1.4 nothing follows");
    enqueue(good, {}, true);
    enqueue(broken, {}, true);
    ASSERT_TRUE(drained());
    EXPECT_FALSE(QFileInfo::exists(good.toLocalFile()));
    EXPECT_TRUE(QFileInfo::exists(broken.toLocalFile()));
}

TEST_F(DocumentImporterTest, AnIntegrationSourcePinsAndOthersAreOnlyRecorded)
{
    enqueue(source("cloud.pdf", pdftest::simpleDocument()), {}, false,
            QStringLiteral("com.corvantine.integration.drive.file"));
    enqueue(source("local.pdf", pdftest::simpleDocument()), {}, false,
            QStringLiteral("com.corvantine.windows"));
    ASSERT_TRUE(drained());
    ASSERT_EQ(importedDocuments.size(), 2u);
    EXPECT_EQ(importedDocuments[0]->source(),
              QStringLiteral("com.corvantine.integration.drive.file"));
    EXPECT_TRUE(importedDocuments[0]->isPinned());
    EXPECT_EQ(importedDocuments[1]->source(), QStringLiteral("com.corvantine.windows"));
    EXPECT_FALSE(importedDocuments[1]->isPinned());
}

TEST_F(DocumentImporterTest, SleepIsRefusedFromTheFirstRequestUntilTheQueueHasDrained)
{
    EXPECT_TRUE(importer->slumberInhibit()->canSlumber());
    enqueue(source("a.pdf", pdftest::simpleDocument()));
    enqueue(source("b.pdf", pdftest::simpleDocument()));
    EXPECT_FALSE(importer->slumberInhibit()->canSlumber());
    EXPECT_EQ(importer->slumberInhibit()->name(), "pelloma.library.importer");
    ASSERT_TRUE(drained());
    EXPECT_TRUE(importer->slumberInhibit()->canSlumber());
}

// A job that still runs when the importer goes must neither reach the importer nor the
// library afterwards; the importer waits for it.
TEST_F(DocumentImporterTest, DestroyingTheImporterWaitsForItsRunningJob)
{
    enqueue(source("a.pdf", pdftest::simpleDocument(20)));
    enqueue(source("b.pdf", pdftest::simpleDocument()));
    ASSERT_TRUE(importer->isImporting());
    importer.reset();
    // The job has ended its work by now; its pool thread may still be returning from it,
    // which on a loaded machine can take a while: the bound only keeps a hang from lasting.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    EXPECT_EQ(events.count("imported a.pdf"), 0);
    EXPECT_EQ(events.count("started b.pdf"), 1);
    EXPECT_EQ(events.count("finished b.pdf") + events.count("failed b.pdf"), 0);
}

// The event loop may stop after a job has made its document and before its end reaches the
// importer, or the importer's end may come as the job hands its document over: the document is
// in the library folder then, where the next start finds it, and whoever would import the
// file again must learn that it was imported. What had not begun is not.
TEST_F(DocumentImporterTest, ADocumentMadeAsTheImporterGoesIsReportedAsImported)
{
    const QString kept = sources.writeFile("kept.pdf", pdftest::simpleDocument());
    const QStringList before = QDir(root()).entryList({QStringLiteral("*.metadata")});
    // The job's end comes to this thread as a future's call-out, which the event loop that
    // stopped never runs; the document worker's start, which the job waits for, still runs.
    class EndsNotDelivered : public QObject
    {
    public:
        bool eventFilter(QObject *, QEvent *event) override
        {
            return event->type() == QEvent::FutureCallOut;
        }
    } endsNotDelivered;
    QCoreApplication::instance()->installEventFilter(&endsNotDelivered);
    enqueue(QUrl::fromLocalFile(kept), {}, true);
    enqueue(source("behind.pdf", pdftest::simpleDocument()));
    ASSERT_TRUE(librarytest::waitUntil(
        [&] {
            return QDir(root()).entryList({QStringLiteral("*.metadata")}).size() > before.size()
                && QThreadPool::globalInstance()->activeThreadCount() == 0;
        },
        30000));
    ASSERT_TRUE(importer->isImporting());
    importer.reset();
    QCoreApplication::instance()->removeEventFilter(&endsNotDelivered);
    EXPECT_EQ(events, QStringList({"started kept.pdf", "started behind.pdf", "finished kept.pdf"}));
    EXPECT_EQ(QDir(root()).entryList({QStringLiteral("*.metadata")}).size(), before.size() + 1);
    EXPECT_FALSE(QFileInfo::exists(kept)) << "the file stays though it was imported";
}

// A book's renderer that draws nothing, for tests of how the importer reads it.
class FakeBookRenderer : public DocumentRenderer
{
public:
    RenderResult renderToImage(int, QSize, const QPointF &, const QSizeF &) override
    {
        return RenderResult::failure();
    }
    void setHost(DocumentRendererHost *) override { }
    QList<DocumentChapter> chapters() override { return {}; }
    void print(QPainter *, int) override { }
};

// A book read with one page, less what it leaves out.
class PartlyReadBookRenderer : public FakeBookRenderer
{
public:
    explicit PartlyReadBookRenderer(LeftOut leftOut) : m_leftOut(leftOut) { }
    bool initialize() override
    {
        setPageCount(1);
        setLeftOut(m_leftOut);
        return true;
    }

private:
    LeftOut m_leftOut;
};

// A book imported with less than its file holds joins the library, and the window says what
// it lacks.
TEST_F(DocumentImporterTest, ABookReadInPartIsImportedAndWhatItLacksIsSaid)
{
    using LeftOut = DocumentRenderer::LeftOut;
    using Problem = DocumentImporter::Problem;
    struct Row
    {
        const char *name;
        LeftOut leftOut;
        Problem problem;
    };
    const std::vector<Row> rows {
        {"whole", LeftOut::None, Problem::None},
        {"parts outside it", LeftOut::OutsideParts, Problem::LeftOutParts},
        {"chapters it does not hold", LeftOut::MissingChapters, Problem::MissingChapters},
        {"encrypted chapters", LeftOut::EncryptedChapters, Problem::EncryptedChapters},
        {"fixed pages", LeftOut::FixedLayout, Problem::FixedLayout},
        {"vertical text", LeftOut::VerticalWriting, Problem::VerticalWriting},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        rendererRegistry.add(QStringLiteral("epub"), [leftOut = row.leftOut] {
            return std::make_unique<PartlyReadBookRenderer>(leftOut);
        });
        events.clear();
        reported.clear();
        importedDocuments.clear();
        const QUrl book = source("book.epub", "PK\x03\x04");
        enqueue(book);
        ASSERT_TRUE(drained());
        EXPECT_EQ(events,
                  QStringList({"started book.epub", "finished book.epub", "imported book.epub"}));
        EXPECT_EQ(importedDocuments.size(), 1u);
        const QString said = DocumentImporter::problemText(row.problem, book.fileName());
        EXPECT_EQ(reported, said.isEmpty() ? QStringList() : QStringList {said});
    }
}

// A file whose pages are drawn as a laid-out book's are, with a fill that Qt's raster engine
// splits into parts for the threads of the global pool.
class PoolFilledRenderer : public PdfRenderer
{
public:
    RenderResult renderToImage(int page, QSize size, const QPointF &offset,
                               const QSizeF &pageSize) override
    {
        const RenderResult drawn = PdfRenderer::renderToImage(page, size, offset, pageSize);
        if (!drawn.hasImage())
            return drawn;
        QImage image = drawn.image();
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(0, 0, 0, 40));
        return image;
    }
};

// An import holds a thread of the global pool while the document's worker draws its first
// page, and the raster engine's fill waits for that pool's threads: with one thread, as on a
// machine of one core, each waited for the other until the import's deadline gave it up.
TEST_F(DocumentImporterTest, AFileIsImportedWhenThePoolHasOneThreadForItsFirstPage)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(threads); });
    rendererRegistry.add(QStringLiteral("pdf"),
                         [] { return std::make_unique<PoolFilledRenderer>(); });
    enqueue(source("drawn.pdf", pdftest::simpleDocument()));
    ASSERT_TRUE(drained(120000)) << "the import waits still";
    EXPECT_EQ(events,
              QStringList({"started drawn.pdf", "finished drawn.pdf", "imported drawn.pdf"}));
    EXPECT_EQ(importedDocuments.size(), 1u);
}

// A book whose reading goes on until its renderer is interrupted, or a minute has passed.
// Given a flag, it polls nothing but that flag instead, as one call into Qt's layout does,
// until the test lets it go.
class EndlessBookRenderer : public FakeBookRenderer
{
public:
    explicit EndlessBookRenderer(std::atomic<int> &reading,
                                 const std::atomic<bool> *released = nullptr)
        : m_reading(reading), m_released(released)
    { }

    bool initialize() override
    {
        ++m_reading;
        const auto stopped = [this] {
            return m_released ? m_released->load() : activeInterrupter->isInterrupted();
        };
        // On the job's thread, which has no events of its own to run.
        const QDeadlineTimer deadline(60000);
        while (!stopped() && !deadline.hasExpired())
            QThread::msleep(5);
        const bool interrupted = !m_released && activeInterrupter->isInterrupted();
        --m_reading;
        setPageCount(interrupted ? 0 : 1);
        return !interrupted;
    }

private:
    std::atomic<int> &m_reading;
    const std::atomic<bool> *m_released;
};

class EndlessImportTest : public DocumentImporterTest
{
protected:
    void SetUp() override
    {
        DocumentImporterTest::SetUp();
        rendererRegistry.add(QStringLiteral("epub"), [this] {
            return std::make_unique<EndlessBookRenderer>(reading, stuck ? &released : nullptr);
        });
    }
    void TearDown() override
    {
        // A stuck job ends before the library's folder goes.
        released = true;
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
        DocumentImporterTest::TearDown();
    }
    QStringList libraryFiles() const
    {
        return QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    std::atomic<int> reading = 0;
    // Books read from now on poll nothing but `released`.
    bool stuck = false;
    std::atomic<bool> released = false;
};

// Quitting must not wait for a file that takes long to read: the running import stops where
// it is and takes what it made with it.
TEST_F(EndlessImportTest, DestroyingTheImporterInterruptsItsRunningJob)
{
    const QStringList before = libraryFiles();
    enqueue(source("long.epub", "PK\x03\x04"));
    ASSERT_TRUE(librarytest::waitUntil([&] { return reading.load() == 1; }, 30000));
    importer.reset();
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    EXPECT_EQ(reading.load(), 0);
    EXPECT_EQ(libraryFiles(), before);
    EXPECT_TRUE(reported.isEmpty());
}

// The deadline holds whatever the job does: a book that stops when interrupted, and one stuck
// in a call that polls nothing, are refused, the PDF behind each is imported (while the stuck
// one still reads), and neither leaves anything once it has ended.
TEST_F(EndlessImportTest, AnImportPastItsTimeBudgetIsRefusedAndTheNextOneRuns)
{
    // Every import has the same budget: the next one, a small PDF, must fit in it on a loaded
    // sanitizer build, where 300 ms did not.
    importer->setTimeBudget(std::chrono::seconds(10));
    for (const bool stuckRow : {false, true}) {
        SCOPED_TRACE(stuckRow ? "stuck" : "stops when interrupted");
        stuck = stuckRow;
        released = false;
        const QStringList before = libraryFiles();
        events.clear();
        reported.clear();
        importedDocuments.clear();
        const QUrl book = source("long.epub", "PK\x03\x04");
        enqueue(book);
        enqueue(source("a.pdf", pdftest::simpleDocument()));
        ASSERT_TRUE(drained(90000));
        EXPECT_EQ(reading.load(), stuckRow ? 1 : 0);
        EXPECT_EQ(events,
                  QStringList({"started long.epub", "started a.pdf", "failed long.epub",
                               "finished a.pdf", "imported a.pdf"}));
        EXPECT_EQ(reported,
                  QStringList {DocumentImporter::problemText(DocumentImporter::Problem::TooSlow,
                                                             book.fileName())});
        ASSERT_EQ(importedDocuments.size(), 1u);
        released = true;
        ASSERT_TRUE(librarytest::waitUntil([&] { return reading.load() == 0; }, 30000));
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
        for (const QString &name : libraryFiles()) {
            EXPECT_TRUE(before.contains(name)
                        || name.startsWith(importedDocuments[0]->id().toString()))
                << name.toStdString();
        }
    }
}

// Quitting does not wait for a job that nothing stops, while it runs or after its deadline
// gave it up: the importer's end gives it up, takes away what it made, and tells the program
// to end without the pool's threads.
TEST_F(EndlessImportTest, DestroyingTheImporterGivesUpAJobThatDoesNotStop)
{
    stuck = true;
    for (const bool pastDeadline : {false, true}) {
        SCOPED_TRACE(pastDeadline ? "given up at its deadline" : "running");
        released = false;
        if (!importer)
            importer = std::make_unique<DocumentImporter>(library.get());
        const QStringList before = libraryFiles();
        if (pastDeadline)
            importer->setTimeBudget(std::chrono::milliseconds(100));
        enqueue(source("stuck.epub", "PK\x03\x04"));
        ASSERT_TRUE(librarytest::waitUntil([&] { return reading.load() == 1; }, 30000));
        if (pastDeadline) {
            ASSERT_TRUE(drained(30000));
        }
        const int left = DocumentImporter::jobsLeftRunning();
        QElapsedTimer ending;
        ending.start();
        importer.reset();
        // The job holds on for a minute: far below that, the importer did not wait for it.
        EXPECT_LT(ending.elapsed(), 30000);
        EXPECT_EQ(reading.load(), 1);
        EXPECT_EQ(DocumentImporter::jobsLeftRunning(), left + 1);
        EXPECT_EQ(libraryFiles(), before);
        released = true;
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    }
}

TEST_F(DocumentImporterTest, ADragEventIsValidWithOneSupportedUrl)
{
    QObject drag;
    EXPECT_FALSE(importer->containsValidDocument(&drag));
    drag.setProperty("urls", QVariant::fromValue(QList<QUrl> {QUrl("file:///a.txt")}));
    EXPECT_FALSE(importer->containsValidDocument(&drag));
    drag.setProperty(
        "urls", QVariant::fromValue(QList<QUrl> {QUrl("file:///a.txt"), QUrl("file:///b.PDF")}));
    EXPECT_TRUE(importer->containsValidDocument(&drag));
    EXPECT_FALSE(importer->containsValidDocument(nullptr));
}

} // namespace
