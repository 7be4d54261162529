// Page jobs on a library document with its real worker, against the local cloud: each chosen
// page is read and converted once, the text lands on the page after the last of them, and a
// job deleted while its pages are read is never reached again.

#include "cloud-job-fixture.h"

#include "handwritingconversion/recognizer.h"

#include "libraryview-test-support.h"

#include "entry/documentworker.h"
#include "scene/actions/sceneactionstack.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"
#include "worker/documentworker.h"
#include "worker/workerregistration.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <atomic>

namespace {

using Status = RecognitionJob::Status;

class PageJob : public hwctest::CloudJobFixture
{
protected:
    void SetUp() override
    {
        hwctest::CloudJobFixture::SetUp();
        if (HasFatalFailure())
            return;
        registerDocumentWorker();
        // Edits need an author, which the worker gives every page it loads, also one it
        // loads again after letting it go.
        document = library.addDocument({.name = QStringLiteral("Notes"),
                                        .pageCount = pages(),
                                        .author = crdt::Uuid::fromQUuid(QUuid::createUuid())});
        QStringList ids;
        for (int index = 0; index < pages(); ++index)
            ids.append(entry::Id::createUuid().toString());
        document->setPageAndTemplateLists(ids, QStringList(pages(), QString()), {});
        document->ensurePageMap();
        worker = std::dynamic_pointer_cast<DocumentWorker>(
            document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded));
        ASSERT_TRUE(worker);
        ASSERT_TRUE(entrytest::waitUntil([&] { return worker->pageCount() == pages(); }));
    }
    void TearDown() override
    {
        worker.reset();
        setDocumentWorkerFactory({});
    }

    // Writes the words on the page with the pen, on the worker, and waits for it.
    void writeOn(int page, const QString &text) { writeOn(page, written(text, {-500, 300})); }
    void writeOn(int page, const QList<std::shared_ptr<SceneItem>> &items)
    {
        std::atomic_bool done = false;
        worker->requestThreadSceneCallback(worker->pageIdAt(page), [&](Scene *scene) {
            scene->ensureLayer();
            for (const auto &item : items)
                scene->addLine(scene->layerIdAt(0), asLineItem(item.get())->line);
            done = true;
            return true;
        });
        ASSERT_TRUE(entrytest::waitUntil([&] { return done.load(); }));
    }
    // The text of the page's root text, read on the worker.
    QString textOf(int page)
    {
        std::atomic_bool done = false;
        QString text;
        bool undoable = true;
        worker->requestThreadSceneCallback(worker->pageIdAt(page), [&](Scene *scene) {
            if (scene->rootText())
                text = scene->rootText()->textAt(0, scene->rootText()->length());
            undoable = scene->actionStack()->undoAvailable();
            done = true;
            return false;
        });
        EXPECT_TRUE(entrytest::waitUntil([&] { return done.load(); }));
        EXPECT_FALSE(undoable) << "the conversion can be undone step by step";
        return text;
    }

    std::unique_ptr<RecognitionJob> pageJob(
        const QList<int> &pages, std::function<void()> beforePage = [] {})
    {
        return std::make_unique<RecognitionJob>(document, pages, QStringLiteral("en_US"),
                                                manager->createClient(QZ_HTTP_CALLER),
                                                std::move(beforePage));
    }

    static constexpr int kPages = 4;
    // The pages of the notebook the test writes on.
    virtual int pages() const { return kPages; }
    struct Library : libraryviewtest::LibraryViewTest
    {
        void TestBody() override { }
        using LibraryViewTest::addDocument;
        using LibraryViewTest::library;
    } library;
    std::shared_ptr<Document> document;
    std::shared_ptr<DocumentWorker> worker;
};

TEST_F(PageJob, ConvertsEachChosenPageOnceOntoThePageAfterTheLast)
{
    writeOn(0, QStringLiteral("first page"));
    writeOn(2, QStringLiteral("third page"));
    // Page 2 twice: read and converted once.
    const auto job = pageJob({2, 0, 2});
    EXPECT_EQ(job->newPage(), 3);
    ASSERT_TRUE(waitForEnd(*job));
    ASSERT_EQ(job->status(), Status::Done) << int(job->error());
    EXPECT_EQ(job->finishedPages(), 2);
    EXPECT_EQ(job->plainText().toLower(), "first pagethird page");
    // The interface adds the page at newPage first; here it is the last one already.
    ASSERT_TRUE(job->applyFormattedText(worker.get()));
    EXPECT_EQ(textOf(3).toLower(), "first page\nthird page\n");
}

// The words of a text, lower case, whatever spaces or line ends stand between them.
QStringList wordsOf(const QString &text)
{
    return text.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// How many of the expected words a text holds, each counted once.
int wordsFound(const QStringList &expected, const QString &text)
{
    QStringList read = wordsOf(text);
    return int(std::count_if(expected.begin(), expected.end(),
                             [&read](const QString &word) { return read.removeOne(word); }));
}

// A page for each hand of each row, each converted onto the next.
class PageJobByHand : public PageJob
{
protected:
    int pages() const override { return 31; }
};

// Print letters of the size a hand writes them with the mouse, 35 to 120 units tall (the
// font's letters stand 14 to 21 of its units), on one line or on two, read on a page and as
// a selection of the same strokes, by ten hands that waver apart. Drawn for the reader at
// the page's own size they read as "DQper", "Daper" or nothing; two lines read as two blocks
// came back joined, with no space between the last word of one and the first of the next,
// which loses two words of four in every reading. A single phrase reads right or wrong on
// one letter's turn of a pixel, on one machine and not another, so the words of all the
// hands are counted together.
TEST_F(PageJobByHand, PrintLettersAsLargeAsAMouseWritesThemReadWordForWord)
{
    const struct
    {
        const char *name;
        double scale;
        QList<std::pair<QString, QPointF>> lines;
    } rows[] = {
        {"one line, 35 to 90 units tall", 3.5, {{"paper seven silver tower", {-700, 300}}}},
        {"two lines, 45 to 120 units tall",
         4.5,
         {{"paper seven", {-700, 300}}, {"silver tower", {-700, 460}}}},
        {"two lines far apart", 4.5, {{"paper seven", {-700, 300}}, {"silver tower", {-700, 560}}}},
    };
    const QStringList expected {"paper", "seven", "silver", "tower"};
    constexpr quint32 kHands = 10;
    int page = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        int onPages = 0;
        int inSelections = 0;
        QStringList readings;
        for (quint32 hand = 1; hand <= kHands; ++hand) {
            SCOPED_TRACE(QStringLiteral("hand %1, page %2").arg(hand).arg(page).toStdString());
            QList<std::shared_ptr<SceneItem>> items;
            for (const auto &[text, at] : row.lines)
                items += writtenByHand(text, at, row.scale, hand);
            writeOn(page, items);
            const auto job = pageJob({page});
            ASSERT_TRUE(waitForEnd(*job));
            ASSERT_EQ(job->status(), Status::Done) << int(job->error());
            ASSERT_TRUE(job->applyFormattedText(worker.get()));
            // The text lands on the next page, which the next hand writes its strokes on.
            const QString text = textOf(page + 1);
            onPages += wordsFound(expected, text);

            const auto selection = selectionJob(items);
            ASSERT_TRUE(waitForEnd(*selection));
            ASSERT_EQ(selection->status(), Status::Done) << int(selection->error());
            const QString paragraphs = hwctest::clipboardParagraphs(
                                           selection->formattedTextToClipboardText())
                                           .join(u'\n');
            inSelections += wordsFound(expected, paragraphs);
            readings << QString(text).replace(u'\n', u'|') << paragraphs;
            ++page;
        }
        // Of the 40 words, drawn at the page's own size 25 to 31 were read, by row, and 35 to
        // 37 drawn smaller.
        const int most = int(kHands) * int(expected.size());
        EXPECT_GE(onPages, most * 4 / 5) << readings.join(u'/').toStdString();
        EXPECT_GE(inSelections, most * 4 / 5) << readings.join(u'/').toStdString();
    }
}

TEST_F(PageJob, NoPageAtNewPageIsRefusedWithoutWriting)
{
    writeOn(3, QStringLiteral("last"));
    const auto job = pageJob({3});
    ASSERT_TRUE(waitForEnd(*job));
    ASSERT_EQ(job->status(), Status::Done);
    EXPECT_FALSE(job->applyFormattedText(worker.get()));
    EXPECT_EQ(worker->pageCount(), kPages);
}

TEST_F(PageJob, AJobDeletedWhileItsPagesAreReadIsNotReached)
{
    writeOn(0, QStringLiteral("gone"));
    std::atomic_bool reading = false;
    std::atomic_bool release = false;
    auto job = pageJob({0, 1}, [&] {
        reading = true;
        while (!release.load())
            QThread::msleep(5);
    });
    ASSERT_TRUE(entrytest::waitUntil([&] { return reading.load(); }));
    job.reset();
    release = true;
    // The worker finishes its reading; what it found goes nowhere.
    std::atomic_bool after = false;
    worker->requestThreadCallback([&] { after = true; });
    ASSERT_TRUE(entrytest::waitUntil([&] { return after.load(); }));
    QTest::qWait(100);
}

TEST_F(PageJob, TheRecognizerReplacesAndAbortsItsJobs)
{
    Recognizer recognizer(library.library.get(), manager.get());
    QSignalSpy changed(&recognizer, &Recognizer::recognitionJobChanged);
    EXPECT_TRUE(recognizer.slumberInhibit().canSlumber());
    // An id of no document changes nothing.
    recognizer.startRecognitionJob(entry::Id(), {0}, "en_US");
    EXPECT_EQ(changed.size(), 0);

    recognizer.startRecognitionJob(document->id(), {0}, "en_US");
    ASSERT_EQ(changed.size(), 1);
    RecognitionJob *first = recognizer.recognitionJob();
    ASSERT_TRUE(first);
    EXPECT_FALSE(recognizer.slumberInhibit().canSlumber());
    QPointer<RecognitionJob> firstGuard(first);
    recognizer.startRecognitionJob(document->id(), {1}, "en_US");
    EXPECT_EQ(changed.size(), 2);
    EXPECT_TRUE(firstGuard.isNull());
    EXPECT_NE(recognizer.recognitionJob(), nullptr);

    // A selection job beside it; an empty one ends at once.
    recognizer.startSelectionToolJob({}, "en_US");
    ASSERT_TRUE(recognizer.selectionToolJob());
    EXPECT_EQ(recognizer.selectionToolJob()->error(), RecognitionJob::ConvertError::NoTasks);

    recognizer.abortRecognitionJob();
    EXPECT_EQ(changed.size(), 3);
    EXPECT_EQ(recognizer.recognitionJob(), nullptr);
    EXPECT_TRUE(recognizer.selectionToolJob());
    recognizer.abortRecognitionJob();
    EXPECT_EQ(changed.size(), 3);
    EXPECT_TRUE(recognizer.slumberInhibit().canSlumber());
}

} // namespace
