// Every log category of the scene library, one object per name. Their declarations stay
// beside the code that logs through them.

#include "actions/scenetextaction-log.h"
#include "anchors/proximitychecker-log.h"
#include "anchors/sceneanchormanager-log.h"
#include "anchors/scenecheckboxmanager-log.h"
#include "items/scene-log.h"
#include "items/sceneitem-log.h"
#include "items/sceneresource-log.h"
#include "model/itemselection-log.h"
#include "model/scenetree-log.h"
#include "model/scenetreenode-log.h"
#include "render/interrupter-log.h"
#include "render/renderer-log.h"
#include "serialization/scenefile-log.h"
#include "text/scenetextitem-log.h"
#include "vectorizer/vectorizer-log.h"

#include "scene/model/migrationinfo.h"
#include "scene/text/textcontainer.h"

// The page scene, its strokes and the stroke builder.
Q_LOGGING_CATEGORY(lcScene, "qz.scene", QtWarningMsg)
// Scene item values and their item behaviour, references of items to images included.
Q_LOGGING_CATEGORY(lcSceneItem, "qz.scene.item", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSceneTree, "qz.scene.tree", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSceneTreeNode, "qz.scene.tree.node", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSceneMigration, "qz.scene.migration", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSceneResourceManager, "qz.scene.resourcemanager", QtDebugMsg)
Q_LOGGING_CATEGORY(lcSceneAction, "qz.scene.action", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSceneItemSelection, "qz.scene.itemselection", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSceneAnchors, "qz.scene.anchors", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSceneCheckboxes, "qz.scene.checkboxes", QtWarningMsg)
Q_LOGGING_CATEGORY(lcProximityChecker, "qz.scene.proximitychecker", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSceneTextItem, "qz.scenetextitem", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSceneInlineImage, "qz.sceneinlineimage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSceneTextContainer, "qz.scene.textcontainer", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSceneFile, "qz.scenefile", QtInfoMsg)
Q_LOGGING_CATEGORY(lcInterrupter, "qz.interrupter", QtWarningMsg)

namespace scene::renderer {
Q_LOGGING_CATEGORY(lcRenderer, "qz.scene.renderer", QtWarningMsg)
} // namespace scene::renderer

namespace scene::vectorizer {
Q_LOGGING_CATEGORY(lcVectorizer, "qz.vectorizer", QtWarningMsg)
} // namespace scene::vectorizer

const QLoggingCategory &lcSceneFileDefault()
{
    return *QLoggingCategory::defaultCategory();
}
