/*
 * Checks how the page text's layout and width are changed, mirrored and reflowed, and when a
 * change counts as running. A setter shows its value at once and posts work to the scene, and the
 * change runs until the completion of its last job is reported. The fixture connects neither these
 * completions nor the scene's own changes, so the tests pass them in by hand through
 * jobCompleted() and the mirror methods. This lets a test hold a change in its running state as
 * long as it needs.
 */
#include "page-fixture.h"

#include "controller/roottextlayout.h"

#include "scene/model/scene.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sceneviewtest::DocumentWorkerFixture;
using Layout = SceneTextItem::PreferredLayout;

// The page text's layout of a notebook's first page that has its text, with the worker's
// completions left to the test.
struct TextLayoutFixture : controllertest::PageFixture
{
    TextLayoutFixture() : layout(poster)
    {
        // The layout and width belong to the root text, so the page needs one before a test
        // starts.
        onScene(pageId(), [](Scene &scene) { scene.createRootDocument(std::nullopt); });
    }

    // What the running state was after each of its signals.
    void followRunning()
    {
        // Shared between the connection and the fixture. Each call starts a new list, so signals
        // sent before it are not recorded.
        auto seen = std::make_shared<std::vector<bool>>();
        QObject::connect(&layout, &RootTextLayout::runningChanged, &layout,
                         [this, seen] { seen->push_back(layout.running()); });
        runs = seen;
    }

    // The layout and the width of the scene's page text.
    std::pair<Layout, double> sceneLayout()
    {
        std::pair<Layout, double> seen;
        onScene(
            pageId(),
            [&](Scene &scene) {
                seen = {scene.rootDocumentPreferredTextLayout(), scene.rootDocumentTextWidth()};
            },
            false);
        return seen;
    }

    RootTextLayout layout;
    std::shared_ptr<std::vector<bool>> runs;
};

TEST(RootTextLayout, AnAskedChangeRunsUntilTheWorkerCompletesItsLastJob)
{
    TextLayoutFixture fixture;
    RootTextLayout &layout = fixture.layout;
    fixture.followRunning();
    QSignalSpy width(&layout, &RootTextLayout::textWidthChanged);
    // An empty request, made only to learn the worker's job number before the changes are posted.
    const quint64 before = fixture.worker->requestThreadCallback([] {});
    layout.setTextWidth(800);
    EXPECT_EQ(layout.textWidth(), 800);
    EXPECT_EQ(width.count(), 1);
    EXPECT_TRUE(layout.running());
    // A second change while the first runs moves the end to its own job.
    layout.setPreferredLayout(Layout::Wide);
    const quint64 after = fixture.worker->requestThreadCallback([] {});
    // This number lies past the earlier request but does not yet reach the last job of the layout
    // change, so the state must hold.
    layout.jobCompleted(before + 2);
    EXPECT_TRUE(layout.running());
    layout.jobCompleted(after);
    EXPECT_FALSE(layout.running());
    // Two overlapping changes give one start and one end, not a pulse each.
    EXPECT_EQ(*fixture.runs, std::vector<bool>({true, false}));
    // Once nothing runs, a mirrored width pulses again.
    layout.mirrorTextWidth(1152);
    EXPECT_EQ(*fixture.runs, std::vector<bool>({true, false, true, false}));
    // The width is already 1152, so no further entries join the four.
    layout.mirrorTextWidth(1152);
    EXPECT_EQ(fixture.runs->size(), 4u);
}

TEST(RootTextLayout, AMirroredWidthPulsesOnlyWhenNothingRunsAndANaNCountsAsChanged)
{
    struct Row
    {
        const char *name;
        bool askedBefore;
        double width;
        std::vector<bool> runs;
        int widthSignals;
    };
    const double nan = std::nan("");
    // A new layout has width 0, which is why mirroring 0 is no change while 740 is.
    const std::vector<Row> rows = {
        {"unasked", false, 740, {true, false}, 1},
        {"the same width", false, 0, {}, 0},
        {"while a change runs", true, 740, {}, 1},
        {"not a number", false, nan, {true, false}, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TextLayoutFixture fixture;
        RootTextLayout &layout = fixture.layout;
        // Starts a change without altering the width of 0. As completions are not connected, it is
        // still running when the width is mirrored.
        if (row.askedBefore)
            layout.setTextWidth(0);
        fixture.followRunning();
        QSignalSpy width(&layout, &RootTextLayout::textWidthChanged);
        layout.mirrorTextWidth(row.width);
        EXPECT_EQ(*fixture.runs, row.runs);
        EXPECT_EQ(width.count(), row.widthSignals);
        if (std::isnan(row.width)) {
            // NaN is unequal even to itself, so mirroring it a second time signals again.
            layout.mirrorTextWidth(row.width);
            EXPECT_EQ(width.count(), 2);
        }
    }
}

TEST(RootTextLayout, LayoutWritesReachTheSceneAndAutomaticReflowGivesTheWidthBack)
{
    TextLayoutFixture fixture;
    RootTextLayout &layout = fixture.layout;
    layout.setPreferredLayout(Layout::Narrow);
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(fixture.sceneLayout(), std::make_pair(Layout::Narrow, 740.0));
    // Mirrored as the controller's connections would.
    layout.mirrorPreferredLayout(Layout::Narrow);
    layout.mirrorTextWidth(740);

    // The view asks for Wide, which is 1152 here, while the scene holds Narrow at 740. Enabling
    // reflow must move the scene to the view's width under the Auto layout, and disabling it must
    // bring back 740.
    layout.setViewPreferredLayout(Layout::Wide);
    layout.enableAutoReflow();
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(fixture.sceneLayout(), std::make_pair(Layout::Auto, 1152.0));
    layout.disableAutoReflow();
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(fixture.sceneLayout().second, 740.0);
}

TEST(RootTextLayout, TheReflowCheckActsOnlyOnAnAutoLayout)
{
    TextLayoutFixture fixture;
    RootTextLayout &layout = fixture.layout;
    layout.setViewPreferredLayout(Layout::Wide);
    // Asked about Narrow, the check posts nothing, although the view prefers Wide.
    layout.autoReflowCheck(Layout::Narrow);
    EXPECT_FALSE(layout.running());
    // With the setting off (the tests' settings are empty), Auto takes the view's layout.
    layout.mirrorPreferredLayout(Layout::Auto);
    layout.autoReflowCheck(Layout::Auto);
    EXPECT_TRUE(layout.running());
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(fixture.sceneLayout(), std::make_pair(Layout::Wide, 1152.0));
}

TEST(RootTextLayout, WithoutAWorkerAWidthIsShownButNothingRuns)
{
    // The plain fixture is used because the poster has to outlive the worker, which a page fixture
    // would own along with it.
    auto fixture = std::make_unique<DocumentWorkerFixture>(1);
    ScenePoster poster(fixture->worker.get(), fixture->pageId());
    fixture.reset();
    RootTextLayout layout(poster);
    QSignalSpy running(&layout, &RootTextLayout::runningChanged);
    layout.setTextWidth(800);
    layout.setPreferredLayout(Layout::Wide);
    layout.enableAutoReflow();
    // The value is kept even though no job could be posted. Nothing may count as running, since no
    // completion would ever end it.
    EXPECT_EQ(layout.textWidth(), 800);
    EXPECT_FALSE(layout.running());
    EXPECT_EQ(running.count(), 0);
}

} // namespace
