/*
 * Makes the viewport creatable in QML and the tile manager merely nameable, under com.corvantine
 * 1.0; call it before loading QML that imports that module.
 */
#include "sceneview/qmltypes.h"

#include "sceneview/clientsceneviewport.h"
#include "sceneview/scenetilemanager.h"

#include <QQmlEngine>

namespace sceneview {

void registerViewQmlTypes()
{
    qmlRegisterType<ClientSceneViewport>("com.corvantine", 1, 0, "ClientSceneViewport");
    qmlRegisterUncreatableType<SceneTileManager>(
        "com.corvantine", 1, 0, "SceneTileManager",
        QStringLiteral("a tile manager belongs to its scene view"));
}

} // namespace sceneview
