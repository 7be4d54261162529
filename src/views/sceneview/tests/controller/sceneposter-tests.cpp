/*
 * Checks the object that posts work for one page to a running document worker. Callbacks and
 * actions go into the worker's queue and give back their job id, with 0 for nothing posted, while
 * blocking posts and locked reads hand their result straight to the caller. The later cases take
 * away the worker or the page and expect default answers.
 */
#include "documentworker-fixture.h"

#include "controller/sceneposter.h"

#include "scene/actions/scenelayeractions.h"
#include "scene/model/scene.h"

#include <gtest/gtest.h>

namespace {

using sceneviewtest::DocumentWorkerFixture;
using sceneviewtest::kJobTimeoutMs;

TEST(ScenePoster, PostsInOrderToItsOwnPageAndReadsItUnderTheLock)
{
    DocumentWorkerFixture fixture(2);
    const auto token = fixture.worker->cachePage(fixture.pageId(1));
    // Bound to the second page, so work that went to the first page by mistake would show in the
    // layer count.
    ScenePoster poster(fixture.worker.get(), fixture.pageId(1));
    std::vector<int> ran;
    const Scene *seen = nullptr;
    const quint64 first = poster.postCallback([&](Scene *scene) {
        seen = scene;
        ran.push_back(1);
        return false;
    });
    const quint64 action = poster.postAction(std::make_shared<SceneAddLayerActionCrdt>());
    const quint64 last = poster.postCallback([&](Scene *) {
        ran.push_back(2);
        return false;
    });
    EXPECT_NE(first, 0u);
    // Ids grow in posting order, and callbacks and actions draw on the same sequence.
    EXPECT_LT(first, action);
    EXPECT_LT(action, last);
    // The callbacks fill ran and seen on the worker thread, so both are read only after this wait.
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(ran, std::vector<int>({1, 2}));

    // The action ran on the poster's page, not on the first one.
    EXPECT_EQ(poster.readLockedScene([](Scene &scene) { return scene.layerCount(); }), 2);
    EXPECT_EQ(poster.readLockedScene([](Scene &scene) { return &scene; }), seen);
    // Two layers times 10 gives 20, a value that can only come from the callback's own return.
    const std::optional<int> answer = poster.postBlocking<int>(
        [](Scene *scene) { return scene->layerCount() * 10; }, kJobTimeoutMs);
    EXPECT_EQ(answer, std::optional<int>(20));
}

TEST(ScenePoster, WithoutAWorkerNothingIsPostedAndEveryLookupAnswersItsDefault)
{
    // Held by pointer so that the worker can be destroyed while the poster lives on. The poster
    // notices this and answers nullptr for its worker.
    auto fixture = std::make_unique<DocumentWorkerFixture>(1);
    ScenePoster poster(fixture->worker.get(), fixture->pageId());
    fixture.reset();
    bool ran = false;
    EXPECT_EQ(poster.worker(), nullptr);
    EXPECT_EQ(poster.postCallback([&](Scene *) { return ran = true; }), 0u);
    EXPECT_EQ(poster.postAction(std::make_shared<SceneAddLayerActionCrdt>()), 0u);
    EXPECT_EQ(poster.postBlocking<int>([](Scene *) { return 1; }, kJobTimeoutMs), std::nullopt);
    // The default is a plain 0, which a caller can't tell from a real 0; postBlocking answers
    // nullopt instead.
    EXPECT_EQ(poster.readLockedScene([](Scene &) { return 7; }), 0);
    EXPECT_FALSE(ran);
}

TEST(ScenePoster, TheLockedReadOfAPageTheWorkerDoesNotKnowAnswersTheDefault)
{
    DocumentWorkerFixture fixture(1);
    ScenePoster poster(fixture.worker.get(), QStringLiteral("no-such-page"));
    // The worker is alive here; only the page id is unknown to it.
    EXPECT_EQ(poster.readLockedScene([](Scene &) { return 7; }), 0);
}

} // namespace
