#pragma once

// A notebook's first page, kept loaded, with the poster of its work: what the scene
// controller's collaborators are given.

#include "documentworker-fixture.h"

#include "controller/sceneposter.h"

#include <memory>

namespace controllertest {

struct PageFixture : sceneviewtest::DocumentWorkerFixture
{
    PageFixture()
        : DocumentWorkerFixture(1),
          token(worker->cachePage(pageId())),
          poster(worker.get(), pageId())
    { }

    std::shared_ptr<DocumentWorker::PageCacheToken> token;
    ScenePoster poster;
};

} // namespace controllertest
