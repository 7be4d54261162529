// Layers and page-wide settings, forwarded to the page's layers and the page text's layout;
// the page text's visibility is posted here.

#include "sceneview/scenecontroller.h"

#include "roottextlayout.h"
#include "scenecontroller-log.h"
#include "scenelayers.h"

#include "scene/actions/scenelayeractions.h"

#include "shared/log.h"

crdt::Id SceneController::layerIdAt(int index) const
{
    // Callers name layers by index, while the scene finds them by id; cloneSelectedItems uses this
    // to turn one into the other before it reads the scene.
    return m_layers->idAt(index);
}

QString SceneController::layerName(int layer) const
{
    return m_layers->name(layer);
}

bool SceneController::isLayerVisible(int layer) const
{
    return m_layers->isVisible(layer);
}

void SceneController::setCurrentLayer(int layer)
{
    // Drawing, erasing and selecting ask the same collaborator for the current layer at the moment
    // they are called, so they need no layer argument.
    m_layers->setCurrentLayer(layer);
}

void SceneController::setLayerName(int layer, const QString &name)
{
    m_layers->setName(layer, name);
}

void SceneController::setLayerVisible(int layer, bool visible)
{
    m_layers->setVisible(layer, visible);
}

void SceneController::addLayer()
{
    m_layers->add();
}

void SceneController::deleteLayer(int layer)
{
    m_layers->remove(layer);
}

void SceneController::moveLayer(int layer, int newPosition)
{
    m_layers->move(layer, newPosition);
}

void SceneController::mergeLayerDown(int layer)
{
    m_layers->mergeDown(layer);
}

void SceneController::clearLinesInLayer(int layer)
{
    m_layers->clearLinesIn(layer);
}

void SceneController::clearLines()
{
    m_layers->clearLines();
}

void SceneController::setBackgroundVisible(bool visible)
{
    // The scene reports the background along with the layers, and connectToScene mirrors it into
    // the same collaborator.
    m_layers->setBackgroundVisible(visible);
}

void SceneController::setRootDocumentVisible(bool visible)
{
    // Posted as an action, not a plain callback, which makes it an undo step. keyStroke depends on
    // this when typing begins on hidden text.
    postAction(std::make_shared<SceneSetRootDocumentVisibleAction>(visible));
}

SceneTextItem::PreferredLayout SceneController::viewPreferredTextLayout() const
{
    return m_textLayout->viewPreferredLayout();
}

void SceneController::setViewPreferredTextLayout(SceneTextItem::PreferredLayout layout)
{
    // The layout is only stored: this neither reflows the text nor notifies. It takes effect when
    // an Auto layout is next checked.
    m_textLayout->setViewPreferredLayout(layout);
}

void SceneController::enableAutoReflow()
{
    m_textLayout->enableAutoReflow();
}

void SceneController::disableAutoReflow()
{
    m_textLayout->disableAutoReflow();
}
