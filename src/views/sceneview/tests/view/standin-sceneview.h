#pragma once

// An item with the properties through which the page's overlays find the scene view's page:
// its status, controller, tile manager and worker. Dynamic properties, so that a test can
// change them, and so that no meta-object is needed.

#include "sceneview/scenecontroller.h"
#include "sceneview/scenetilemanager.h"

#include "worker/documentworker.h"

#include <QQuickItem>

#include <memory>

namespace sceneviewtest {

enum StandInStatus { Inactive = 0, Updating = 1, Active = 2 };

inline void setStandInStatus(QQuickItem &view, StandInStatus status)
{
    view.setProperty("status", static_cast<int>(status));
}

inline std::unique_ptr<QQuickItem>
standInSceneView(SceneController *controller, SceneTileManager *tileManager, DocumentWorker *worker)
{
    auto view = std::make_unique<QQuickItem>();
    setStandInStatus(*view, Active);
    view->setProperty("controller", QVariant::fromValue(controller));
    view->setProperty("tileManager", QVariant::fromValue(tileManager));
    view->setProperty("worker", QVariant::fromValue(worker));
    return view;
}

} // namespace sceneviewtest
