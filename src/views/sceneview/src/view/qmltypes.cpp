/*
 * Makes the view's C++ classes known to QML under two import names, com.corvantine and
 * pefm.libs.sceneview, both at version 1.0. One function does all the work and keeps no state of
 * its own; the registrations go into Qt's global type table. It has to run before an engine loads
 * QML that imports either name, since the types are looked up there by import name and version.
 */
#include "sceneview/qmltypes.h"

#include "sceneview/clientsceneviewport.h"
#include "sceneview/colorprofile.h"
#include "sceneview/glyphselection.h"
#include "sceneview/scenecontroller.h"
#include "sceneview/scenekeyhandler.h"
#include "sceneview/scenelayersmodel.h"
#include "sceneview/scenetilemanager.h"
#include "sceneview/sceneview.h"
#include "sceneview/selectgestureoverlay.h"
#include "sceneview/selectionimage.h"
#include "sceneview/shapesoverlay.h"
#include "sceneview/smallviewtypes.h"
#include "sceneview/textdraghandler.h"
#include "sceneview/textinsertcaret.h"

#include <QQmlEngine>

namespace sceneview {

void registerViewQmlTypes()
{
    using namespace pefm::libs::sceneview;
    const char *app = "com.corvantine";
    qmlRegisterType<SceneView>(app, 1, 0, "SceneView");
    qmlRegisterType<ClientSceneViewport>(app, 1, 0, "ClientSceneViewport");
    qmlRegisterType<SelectionImage>(app, 1, 0, "SelectionImage");
    qmlRegisterType<SceneLayersModel>(app, 1, 0, "SceneLayersModel");
    qmlRegisterType<ShapesOverlay>(app, 1, 0, "ShapesOverlay");
    qmlRegisterType<TextDragHandler>(app, 1, 0, "TextDragHandler");
    qmlRegisterType<TextInsertCaret>(app, 1, 0, "TextInsertCaret");
    qmlRegisterType<SceneKeyHandler>(app, 1, 0, "SceneKeyHandler");
    // Uncreatable means that QML can name the type and hold objects of it that C++ hands over,
    // while an attempt to instantiate it fails with the text given here.
    qmlRegisterUncreatableType<SceneTileManager>(
        app, 1, 0, "SceneTileManager", QStringLiteral("a tile manager belongs to its scene view"));

    const char *module = "pefm.libs.sceneview";
    // SceneView and SceneLayersModel are registered under both names, so a change to either class
    // reaches the QML that imports either one.
    qmlRegisterType<SceneView>(module, 1, 0, "SceneView");
    qmlRegisterUncreatableType<SceneController>(
        module, 1, 0, "SceneController", QStringLiteral("a controller belongs to its scene view"));
    qmlRegisterType<SceneLayersModel>(module, 1, 0, "SceneLayersModel");
    qmlRegisterType<GlyphSelection>(module, 1, 0, "GlyphSelection");
    qmlRegisterType<DeferredAction>(module, 1, 0, "DeferredAction");
    qmlRegisterType<SelectGestureOverlay>(module, 1, 0, "SelectGestureOverlay");
    qmlRegisterUncreatableType<ColorProfile>(
        module, 1, 0, "ColorProfile",
        QStringLiteral("Cannot be created from QML, should be provided by the module"));
    qmlRegisterUncreatableType<DocumentState>(module, 1, 0, "DocumentState",
                                              QStringLiteral("Must be injected from c++"));
    qmlRegisterUncreatableType<TextColumn>(module, 1, 0, "TextColumn",
                                           QStringLiteral("Should be injected on the view"));
}

} // namespace sceneview
