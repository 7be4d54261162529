#pragma once

// A notebook in a temporary library with its running worker, and controllers of its pages
// that have finished their first job.

#include "documentworker-fixture.h"

#include "sceneview/scenecontroller.h"

#include "testsupport/qstring-print.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/items/line.h"
#include "scene/model/scene.h"

#include <QSignalSpy>

#include <memory>
#include <vector>

namespace controllertest {

using sceneviewtest::kAuthor;
using sceneviewtest::kJobTimeoutMs;

inline Line strokeAt(float x0, float y0, int points = 12, Line::Tool tool = Line::Ballpointv2)
{
    Line line;
    line.setTool(tool);
    for (int i = 0; i < points; ++i) {
        LinePoint point;
        point.x = x0 + static_cast<float>(i) * 4;
        point.y = y0 + static_cast<float>(i % 7);
        point.setWidth(2.0f);
        point.press = 200;
        line.points.append(point);
    }
    return line;
}

inline SceneClipboardText clipboardOf(const QString &text, const QImage &image = {})
{
    SceneClipboardText content;
    content.text = text;
    content.image = image;
    return content;
}

// Controllers of the notebook's pages that have finished their first job.
struct ControllerFixture : sceneviewtest::DocumentWorkerFixture
{
    explicit ControllerFixture(int pages = 1) : DocumentWorkerFixture(pages) { }

    // Before the worker goes: a controller's last reference may be held by a job.
    ~ControllerFixture() { controllers.clear(); }

    // A controller whose first job has run and whose mirror holds the scene's state.
    std::shared_ptr<SceneController> controller(int index = 0)
    {
        auto made = SceneController::create(worker.get(), pageId(index));
        QSignalSpy updated(made.get(), &SceneController::updated);
        if (made->updating())
            updated.wait(kJobTimeoutMs);
        settle();
        controllers.push_back(made);
        return made;
    }

    // The undo steps of the first page.
    int undoCount()
    {
        int count = 0;
        onScene(
            pageId(), [&](Scene &scene) { count = scene.actionStack()->undoCount(); }, false);
        return count;
    }

    std::vector<std::shared_ptr<SceneController>> controllers;
};

} // namespace controllertest
