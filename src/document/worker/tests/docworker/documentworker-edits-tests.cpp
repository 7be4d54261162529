/*
 * Drives a DocumentWorker with queued key strokes and template requests, then reads the outcome
 * back from the page's scene. Requests return before their work is done, so the tests wait in
 * completeJobs before they look at a result. TypingPage prepares a page with focused text and
 * counts its repaints, which shows whether a burst of keys is merged into one. The template tests
 * replace the application's lookup with gridOnly, or leave it out.
 */
#include "worker-test-support.h"

#include "scene/editing/sceneparticipant.h"
#include "scene/templates/scenetemplaterenderer.h"
#include "scene/text/scenetextitem.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using workertest::ScopedWorkerSettings;
using workertest::WorkerFixture;

// A page whose typed text is focused at its start, held in memory so that no store wipes
// it, and the number of repaints its scene asks for.
struct TypingPage
{
    // Members are initialised in the order they are declared, so id must stay declared before
    // token, whose initialiser passes it to cachePage.
    TypingPage(WorkerFixture &fixture, int index)
        : fixture(fixture), id(fixture.pageId(index)), token(fixture.worker->cachePage(id))
    {
        // The connection made below holds its own share of the counter, so it stays valid even if
        // the scene outlives this object.
        const auto count = repaints;
        EXPECT_TRUE(fixture.onScene(id, [count](Scene &scene) {
            scene.createRootDocument();
            scene.participant()->focus(scene.rootText()->id, 0);
            QObject::connect(&scene, &Scene::changed, [count] { ++*count; });
        }));
        *repaints = 0;
    }

    QString text() const
    {
        // Filled in on the scene through onScene rather than read from here directly, as the
        // worker may be using the page.
        QString plain;
        EXPECT_TRUE(fixture.onScene(id, [&plain](Scene &scene) {
            plain = scene.rootText()->layoutDocument()->toPlainText();
        }));
        return plain;
    }

    // Holds the worker in a job until the strokes are all queued behind it.
    void typeInOneBurst(const std::vector<DocumentWorker::KeyStrokeRequest> &strokes) const
    {
        // Shared with the job, which runs on another thread and reads the flag while this method
        // is still queuing strokes.
        auto queued = std::make_shared<std::atomic<bool>>(false);
        fixture.worker->requestThreadCallback([queued] {
            // The wait is bounded at 1000 sleeps of 5 ms, about five seconds, so a flag that is
            // never set cannot hang the worker for good.
            for (int i = 0; i < 1000 && !queued->load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        for (const DocumentWorker::KeyStrokeRequest &stroke : strokes)
            fixture.worker->requestKeyStroke(id, stroke);
        // Releases the worker only now, when it can see every stroke at once. Set any earlier, it
        // could take the first key alone and repaint for it.
        queued->store(true);
        EXPECT_TRUE(fixture.worker->completeJobs());
    }

    // A reference, so the fixture has to outlive this page.
    WorkerFixture &fixture;
    QString id;
    std::shared_ptr<DocumentWorker::PageCacheToken> token;
    std::shared_ptr<std::atomic<int>> repaints = std::make_shared<std::atomic<int>>(0);
};

// Without a third argument the stroke carries no wish about the cursor, which differs from asking
// for it to be hidden.
DocumentWorker::KeyStrokeRequest key(const QString &text, int code = Qt::Key_unknown,
                                     std::optional<bool> cursorVisible = std::nullopt)
{
    return {text, code, cursorVisible};
}

TEST(DocumentWorkerEdits, KeyStrokesReachTheTextOfThePage)
{
    struct Row
    {
        const char *name;
        std::vector<DocumentWorker::KeyStrokeRequest> strokes;
        QString text;
    };
    // Return and Enter are given the same text "x" to show the difference: Return inserts it,
    // giving "ax", while Enter drops it and starts a new paragraph, so a following "b" gives
    // "a\nb".
    const std::vector<Row> rows = {
        {"typed keys insert their text", {key("a"), key("bc")}, "abc"},
        {"Return types its text", {key("a"), key("x", Qt::Key_Return)}, "ax"},
        {"Enter breaks the paragraph and types nothing",
         {key("a"), key("x", Qt::Key_Enter), key("b")},
         "a\nb"},
        {"Backspace removes the character before the cursor",
         {key("abc"), key("", Qt::Key_Backspace)},
         "ab"},
        {"Delete at the end removes nothing", {key("abc"), key("", Qt::Key_Delete)}, "abc"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own worker and page, so text typed by one row cannot show up in the
        // next.
        WorkerFixture fixture(1);
        fixture.make();
        fixture.worker->start();
        TypingPage page(fixture, 0);
        for (const DocumentWorker::KeyStrokeRequest &stroke : row.strokes)
            fixture.worker->requestKeyStroke(page.id, stroke);
        ASSERT_TRUE(fixture.worker->completeJobs());
        EXPECT_EQ(page.text().toStdString(), row.text.toStdString());
    }
}

TEST(DocumentWorkerEdits, ABurstOfTypingIsRepaintedOnceAfterItsLastKey)
{
    WorkerFixture fixture(1);
    fixture.make();
    fixture.worker->start();
    TypingPage page(fixture, 0);
    page.typeInOneBurst({key("a"), key("b"), key("c")});
    EXPECT_EQ(page.text(), QStringLiteral("abc"));
    // Three keys changed the text, yet the scene asked for a single repaint. The counter was reset
    // after the page was set up, so creating and focusing the text is not counted.
    EXPECT_EQ(page.repaints->load(), 1);

    // A key followed by another kind of job is repainted at once.
    *page.repaints = 0;
    page.typeInOneBurst({key("d")});
    EXPECT_EQ(page.repaints->load(), 1);
}

TEST(DocumentWorkerEdits, KeyStrokeSetsTheCursorVisibilityOnlyWhenAsked)
{
    WorkerFixture fixture(1);
    fixture.make();
    fixture.worker->start();
    TypingPage page(fixture, 0);
    const auto cursorVisible = [&] {
        bool visible = false;
        EXPECT_TRUE(fixture.onScene(page.id, [&visible](Scene &scene) {
            visible = scene.participant()->cursorState().cursorVisible;
        }));
        return visible;
    };
    // The three strokes go through the states in turn: "a" shows the cursor, "b" says nothing and
    // must keep it shown, and "c" hides it.
    fixture.worker->requestKeyStroke(page.id, key("a", Qt::Key_unknown, true));
    ASSERT_TRUE(fixture.worker->completeJobs());
    EXPECT_TRUE(cursorVisible());
    fixture.worker->requestKeyStroke(page.id, key("b"));
    ASSERT_TRUE(fixture.worker->completeJobs());
    EXPECT_TRUE(cursorVisible());
    fixture.worker->requestKeyStroke(page.id, key("c", Qt::Key_unknown, false));
    ASSERT_TRUE(fixture.worker->completeJobs());
    EXPECT_FALSE(cursorVisible());
    EXPECT_EQ(page.text(), QStringLiteral("abc"));
}

// The grid template of the project, known to the lookup by its name; every other name
// names no template.
std::optional<SceneTemplateInfo> gridOnly(const QString &name)
{
    // The match is exact, so "P Grid small variant" is not found under its own name. A page naming
    // it can get the grid only if the worker also asks for the base name.
    if (name != QLatin1String("P Grid small"))
        return std::nullopt;
    SceneTemplateInfo info;
    info.templatePath = QStringLiteral(":/templates/P Grid small.template");
    info.name = name;
    return info;
}

TEST(DocumentWorkerEdits, PagesPaintTheTemplateTheirEntryNames)
{
    DocumentWorkerSettings settings;
    settings.templateInfoLookup = gridOnly;
    // Declared before the fixture, so the settings are in place when the worker is made and are
    // restored only after it is gone.
    const ScopedWorkerSettings scoped(settings);
    WorkerFixture fixture(3);
    // Page 1 is left as the fixture makes it, and serves as the page without a template.
    fixture.pageMap.setTemplate(0, QStringLiteral("P Grid small"));
    fixture.pageMap.setTemplate(2, QStringLiteral("P Grid small variant"));
    fixture.make();
    fixture.worker->start();
    const auto templateOf = [&](int index) {
        QString name;
        SceneTemplateRenderer::Type type = SceneTemplateRenderer::None;
        EXPECT_TRUE(fixture.onScene(fixture.pageId(index), [&](Scene &scene) {
            name = scene.templateRenderer()->info().name;
            type = scene.templateRenderer()->type();
        }));
        return std::make_pair(name, type);
    };
    const auto grid
        = std::make_pair(QStringLiteral("P Grid small"), SceneTemplateRenderer::CustomTemplate);
    const auto none = std::make_pair(QString(), SceneTemplateRenderer::None);
    EXPECT_EQ(templateOf(0), grid);
    EXPECT_EQ(templateOf(1), none);
    // A variant is painted as the template it varies.
    EXPECT_EQ(templateOf(2), grid);

    // The grid reaches the page's picture; the page without a template stays white.
    DocumentWorker::TileRequest request;
    // Scene x runs from -702 to 702, so moving it by 702 puts the page's left edge at pixel 0. The
    // tile spans the full width and the top 400 rows.
    request.transform = QTransform::fromTranslate(702, 0);
    request.size = QSize(1404, 400);
    request.format = QImage::Format_RGB32;
    // Looks at every second pixel both ways, 702 by 200 samples for this tile, so the bound of 100
    // below asks for far less than a full grid.
    const auto inked = [](const QImage &tile) {
        int count = 0;
        for (int y = 0; y < tile.height(); y += 2) {
            for (int x = 0; x < tile.width(); x += 2)
                count += tile.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        }
        return count;
    };
    EXPECT_GT(inked(fixture.renderTile(fixture.pageId(0), request)), 100);
    const QImage blank = fixture.renderTile(fixture.pageId(1), request);
    // A null image has no pixels and would count as unmarked, so it has to be ruled out before the
    // count means anything.
    ASSERT_FALSE(blank.isNull());
    EXPECT_EQ(inked(blank), 0);

    // The two pages trade roles: page 1 gains the grid, and page 0 loses it because the lookup
    // does not know "Blank".
    fixture.worker->requestSetTemplate(1, QStringLiteral("P Grid small"));
    fixture.worker->requestSetTemplate(0, QStringLiteral("Blank"));
    ASSERT_TRUE(fixture.worker->completeJobs());
    EXPECT_EQ(templateOf(1), grid);
    EXPECT_EQ(templateOf(0), none);
}

// Without a lookup the pages keep what they have: the application has not said yet.
TEST(DocumentWorkerEdits, WithoutALookupTemplatesAreLeftAlone)
{
    WorkerFixture fixture(1);
    fixture.make();
    fixture.worker->start();
    const QString id = fixture.pageId(0);
    // Holding the token keeps the page loaded, as the template set by hand below exists only in
    // this scene.
    const auto token = fixture.worker->cachePage(id);
    ASSERT_TRUE(fixture.onScene(id, [](Scene &scene) {
        scene.templateRenderer()->setTemplate(gridOnly(QStringLiteral("P Grid small")));
    }));
    fixture.worker->requestSetTemplate(0, QStringLiteral("Lines"));
    ASSERT_TRUE(fixture.worker->completeJobs());
    QString name;
    ASSERT_TRUE(fixture.onScene(
        id, [&name](Scene &scene) { name = scene.templateRenderer()->info().name; }));
    // The name in the page's entry changes while the scene keeps its grid, so the two differ until
    // a lookup is there to resolve the new name.
    EXPECT_EQ(name, QStringLiteral("P Grid small"));
    EXPECT_EQ(fixture.worker->templateNames().value(0), QStringLiteral("Lines"));
}

} // namespace
