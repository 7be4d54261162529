#include "docworker/exportrun.h"

#include "worker/documentexporter.h"

#include "../page/page-test-support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Pages in memory: loading one puts a stroke on it and makes it Ready.
class MemoryPages : public ExportRun::Pages
{
public:
    // Ids and pages are filled in step, so one index means the same page in both lists. The pages
    // start out unloaded.
    explicit MemoryPages(int count)
    {
        for (int i = 0; i < count; ++i) {
            ids.append(pagetest::newId());
            pages.push_back(std::make_shared<Page>());
        }
    }

    int pageCount() const override { return static_cast<int>(pages.size()); }
    // An index out of range gives an empty string here, while pageAt() throws for it, so a run
    // that failed to skip a missing page would show up as an exception.
    QString pageIdAt(int index) const override { return ids.value(index); }
    std::shared_ptr<Page> pageAt(int index) override { return pages.at(index); }
    bool isPageHeld(const QString &pageId) const override { return held.contains(pageId); }
    void release(const QString &pageId) override { released.append(pageId); }
    // The single stroke is the trace of a load: an exporter that counts 1 got a loaded page, one
    // that counts 0 did not. The status has to be set here too, since the last test reads it to
    // tell an emptied page from a kept one.
    bool loadLines(Page &page, int index, const QString &) override
    {
        loaded.push_back(index);
        pagetest::appendStrokes(page.scene(), 1);
        page.setStatus({Page::StatusCode::Ready, {}});
        return true;
    }
    // The picture has exactly the size and format of the request, so the sizes the exporter sees
    // later can be traced back to what the run asked for.
    QImage render(Page &, int index, const DocumentWorkerTileRequest &request) override
    {
        renders.push_back({index, request});
        QImage image(request.size, static_cast<QImage::Format>(request.format));
        image.fill(Qt::white);
        return image;
    }
    int backingPageIndex(int) override { return -1; }

    QStringList ids;
    std::vector<std::shared_ptr<Page>> pages;
    std::set<QString> held;
    QStringList released;
    std::vector<int> loaded;
    std::vector<std::pair<int, DocumentWorkerTileRequest>> renders;
};

// Records what it is asked; its needs and its start are the test's.
class CallRecordingExporter : public DocumentExporter
{
public:
    bool needsLines() override { return lines; }
    bool needsContentImage() override { return content; }
    bool needsBackgroundImage() override { return background; }
    bool beginExport() override
    {
        calls.append(QStringLiteral("begin"));
        return begins;
    }
    // The rectangle and the two pictures are inherited members that the run fills in before this
    // call. They are noted now, along with the stroke count, because the run may empty the page
    // afterwards. Sizes are enough for the comparison, so the pictures themselves are not kept.
    void exportPage(Page *page, int index) override
    {
        calls.append(QStringLiteral("page %1").arg(index));
        pageRects.push_back(pageRect);
        strokes.push_back(pagetest::strokeCount(page->scene()));
        contents.push_back(contentImage.size());
        backgrounds.push_back(backgroundImage.size());
    }
    void endExport() override { calls.append(QStringLiteral("end")); }
    void cancelExport() override { calls.append(QStringLiteral("cancel")); }

    // With these defaults the exporter needs nothing and begins successfully; a test switches on
    // just what it is about.
    bool lines = false;
    bool content = false;
    bool background = false;
    bool begins = true;
    QStringList calls;
    std::vector<QRect> pageRects;
    std::vector<int> strokes;
    std::vector<QSize> contents;
    std::vector<QSize> backgrounds;
};

// One export with its pages, exporter and document. The hooks hold a pointer to the fixture, so a
// field changed before run() takes effect without building the hooks anew.
struct RunFixture
{
    // Members are built in the order they are declared, not in the order written here: dir has to
    // stay declared before files, whose path comes from it.
    explicit RunFixture(int count = 3)
        : files(dir.path(), entry::Id(QUuid::createUuid())), pages(count)
    {
        document.files = files;
        // The slash cannot be part of a file name, which lets the first test tell the name shown
        // to users from the base name made from it.
        document.name = QStringLiteral("Trip: day/night");
        document.fileType = QStringLiteral("notebook");
        document.password = QStringLiteral("secret");
    }

    bool run(const DocumentWorkerExportSettings &settings = {})
    {
        ExportRun::Hooks hooks;
        // A negative stopAfter means no stop. Otherwise the stop comes once that many progress
        // reports were made: 0 stops at the first question, 1 only after the first report.
        hooks.stopped = [this] { return stopAfter >= 0 && progress.size() >= size_t(stopAfter); };
        hooks.hasEnoughMemory = [this] { return enoughMemory; };
        hooks.started = [this] { ++started; };
        hooks.progress = [this](double done) { progress.push_back(done); };
        // The run object lives for this one statement, so all that a test can inspect afterwards
        // is in the fixture's own members.
        return ExportRun(pages, hooks).run(exporter, settings, document);
    }

    QTemporaryDir dir;
    entry::Files files;
    MemoryPages pages;
    CallRecordingExporter exporter;
    ExportRun::Document document;
    int stopAfter = -1;
    bool enoughMemory = true;
    int started = 0;
    std::vector<double> progress;
};

TEST(ExportRun, TheExporterIsToldTheDocumentAndGetsEveryPageInTurn)
{
    RunFixture fixture;
    // A reversed map differs from the page order, so handing over the plain indexes 0, 1, 2 in its
    // place would be noticed.
    fixture.document.backingPageMap = QList<int>({2, 1, 0});
    ASSERT_TRUE(fixture.run());
    const CallRecordingExporter &exporter = fixture.exporter;
    EXPECT_EQ(
        exporter.calls,
        QStringList({QStringLiteral("begin"), QStringLiteral("page 0"), QStringLiteral("page 1"),
                     QStringLiteral("page 2"), QStringLiteral("end")}));
    EXPECT_EQ(exporter.pages, QList<int>({0, 1, 2}));
    EXPECT_EQ(exporter.documentName, QStringLiteral("Trip: day/night"));
    EXPECT_FALSE(exporter.baseName.contains(QLatin1Char('/')));
    EXPECT_EQ(exporter.fileType, QStringLiteral("notebook"));
    EXPECT_EQ(exporter.password, QStringLiteral("secret"));
    EXPECT_EQ(exporter.files.id(), fixture.files.id());
    EXPECT_EQ(exporter.pageLayout, int(Qt::Vertical));
    EXPECT_EQ(exporter.pdfPageMap, QList<int>({2, 1, 0}));
    EXPECT_EQ(fixture.started, 1);
    // Each report is the page's position divided by the count, so for three pages the last one is
    // 2/3 and 1.0 is not reported through this hook. The doubles are compared exactly, with the
    // same division on both sides.
    EXPECT_EQ(fixture.progress, std::vector<double>({0.0, 1.0 / 3, 2.0 / 3}));
    // Asked for nothing, it is given nothing.
    EXPECT_TRUE(fixture.pages.loaded.empty());
    EXPECT_TRUE(fixture.pages.renders.empty());
}

TEST(ExportRun, NamedPagesGoInTheirOrderAndPagesThatAreNotThereAreSkipped)
{
    RunFixture fixture;
    fixture.document.landscape = true;
    DocumentWorkerExportSettings settings;
    // The document has pages 0 to 2, so -1 and 3 are not there. Page 2 stands at position 0 and
    // page 0 at position 3; the skipped entries still use up positions 1 and 2.
    settings.pages = {2, -1, 3, 0};
    ASSERT_TRUE(fixture.run(settings));
    // The position in the request names the exported page.
    EXPECT_EQ(fixture.exporter.calls,
              QStringList({QStringLiteral("begin"), QStringLiteral("page 0"),
                           QStringLiteral("page 3"), QStringLiteral("end")}));
    // The exporter is told the request as it was made, with the entries that are skipped.
    EXPECT_EQ(fixture.exporter.pages, QList<int>({2, -1, 3, 0}));
    EXPECT_EQ(fixture.exporter.pageLayout, int(Qt::Horizontal));
    EXPECT_TRUE(fixture.exporter.pdfPageMap.isEmpty());
}

TEST(ExportRun, AStopOrLowMemoryCancelsTheExportWhereItIs)
{
    // One way to end a run; finished is the expected return value of run(), false for a cancelled
    // export.
    struct Case
    {
        const char *name;
        int stopAfter;
        bool enoughMemory;
        bool lines;
        bool finished;
        QStringList calls;
    };
    const QString begin = QStringLiteral("begin");
    const QString page0 = QStringLiteral("page 0");
    const std::vector<Case> cases = {
        {"stopped after a page", 1, true, false, false, {begin, page0, QStringLiteral("cancel")}},
        {"stopped at once", 0, true, false, false, {begin, QStringLiteral("cancel")}},
        {"low memory, lines needed", -1, false, true, false, {begin, QStringLiteral("cancel")}},
        // A page that needs neither lines nor pictures costs no memory.
        {"low memory, nothing needed",
         -1,
         false,
         false,
         true,
         {begin, page0, QStringLiteral("page 1"), QStringLiteral("end")}},
    };
    // In the first row the stop hook turns true with the first progress report, yet page 0 still
    // goes out and the cancel comes before page 1. A cancelled run gets "cancel" in place of
    // "end", not both.
    for (const Case &c : cases) {
        RunFixture fixture(2);
        fixture.stopAfter = c.stopAfter;
        fixture.enoughMemory = c.enoughMemory;
        fixture.exporter.lines = c.lines;
        EXPECT_EQ(fixture.run(), c.finished) << c.name;
        EXPECT_EQ(fixture.exporter.calls, c.calls) << c.name;
    }
}

TEST(ExportRun, AnExportThatCannotBeginExportsNoPageButEnds)
{
    RunFixture fixture;
    fixture.exporter.begins = false;
    // A refused begin does not count as a cancelled run: the result is true, and the end call
    // still comes so the exporter can finish up.
    EXPECT_TRUE(fixture.run());
    EXPECT_EQ(fixture.exporter.calls,
              QStringList({QStringLiteral("begin"), QStringLiteral("end")}));
    EXPECT_TRUE(fixture.progress.empty());
}

TEST(ExportRun, PagesGetTheLinesAndPicturesAskedForAndOnlyKeptPagesStayLoaded)
{
    RunFixture fixture(2);
    // Only page 1 is held, so the two pages must part ways after their export.
    fixture.pages.held.insert(fixture.pages.ids.at(1));
    fixture.exporter.content = true;
    fixture.exporter.background = true;
    ASSERT_TRUE(fixture.run());
    const CallRecordingExporter &exporter = fixture.exporter;
    // Content needs the lines even when the exporter does not ask for them itself.
    EXPECT_EQ(fixture.pages.loaded, std::vector<int>({0, 1}));
    // Both counts are 1 although page 0 ends up emptied, so the emptying has to come after
    // exportPage().
    EXPECT_EQ(exporter.strokes, std::vector<int>({1, 1}));
    // Two pages with two pictures each, the content before the background: page i has its requests
    // at 2 * i and 2 * i + 1, so page 1 has 2 and 3.
    ASSERT_EQ(fixture.pages.renders.size(), 4u);
    for (size_t i = 0; i < 2; ++i) {
        const QRect rect = exporter.pageRects.at(i);
        EXPECT_FALSE(rect.isEmpty()) << i;
        const DocumentWorkerTileRequest &content = fixture.pages.renders.at(2 * i).second;
        const DocumentWorkerTileRequest &background = fixture.pages.renders.at(2 * i + 1).second;
        EXPECT_EQ(content.format, QImage::Format_RGB32) << i;
        EXPECT_TRUE(content.selectedIncluded) << i;
        EXPECT_TRUE(content.antialiasing) << i;
        EXPECT_EQ(background.format, QImage::Format_ARGB32_Premultiplied) << i;
        EXPECT_FALSE(background.unselectedIncluded) << i;
        EXPECT_FALSE(background.textSelectionVisible) << i;
        for (const DocumentWorkerTileRequest *request : {&content, &background}) {
            EXPECT_EQ(request->size, rect.size()) << i;
            // The page's rectangle lands on the picture's origin.
            EXPECT_EQ(request->transform.map(rect.topLeft()), QPoint(0, 0)) << i;
            EXPECT_EQ(request->colorTheme, SceneRenderContext::LightTheme) << i;
        }
        EXPECT_EQ(exporter.contents.at(i), rect.size()) << i;
        EXPECT_EQ(exporter.backgrounds.at(i), rect.size()) << i;
    }
    // The page nothing holds is emptied and let go; the held one stays as loaded.
    EXPECT_EQ(fixture.pages.pages.at(0)->status().code, Page::StatusCode::None);
    EXPECT_EQ(fixture.pages.pages.at(1)->status().code, Page::StatusCode::Ready);
    EXPECT_EQ(fixture.pages.released, QStringList {fixture.pages.ids.at(0)});
}

} // namespace
