// The page text's visibility, width and preferred layout, and the automatic reflow.

#include "sceneview/scenecontroller.h"

#include "scenecontroller-log.h"
#include "scenelayers.h"
#include "textlayoutactions.h"

#include "scene/actions/scenelayeractions.h"

#include "shared/log.h"

qsizetype SceneController::layerCount() const
{
    return m_layers->states().size();
}

const QList<Scene::LayerState> &SceneController::layerStates() const
{
    return m_layers->states();
}

int SceneController::currentLayer() const
{
    return m_layers->currentLayer();
}

bool SceneController::backgroundVisible() const
{
    return m_layers->backgroundVisible();
}

crdt::Id SceneController::layerIdAt(int index) const
{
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
    m_layers->setBackgroundVisible(visible);
}

void SceneController::setRootDocumentVisible(bool visible)
{
    postAction(std::make_shared<SceneSetRootDocumentVisibleAction>(visible));
}

void SceneController::setRootDocumentTextWidth(double width)
{
    const bool wasRunning = textWidthChangeRunning();
    const quint64 job = postAction(std::make_shared<SceneSetRootDocumentTextWidthAction>(width));
    if (job != 0)
        m_pendingTextWidthJob = job;
    // Shown at once, before the scene confirms it.
    if (width != m_rootDocumentTextWidth) {
        m_rootDocumentTextWidth = width;
        Q_EMIT rootDocumentTextWidthChanged();
    }
    if (!wasRunning && textWidthChangeRunning())
        Q_EMIT textWidthChangeRunningChanged();
}

void SceneController::setRootDocumentPreferredTextLayout(SceneTextItem::PreferredLayout layout)
{
    using Layout = SceneTextItem::PreferredLayout;
    if (layout == m_rootDocumentPreferredTextLayout)
        return;
    Layout resolved = Layout::Medium;
    double width = 936;
    if (layout == Layout::Narrow) {
        resolved = Layout::Narrow;
        width = 740;
    } else if (layout == Layout::Wide) {
        resolved = Layout::Wide;
        width = 1152;
    } else if (layout == Layout::Auto) {
        resolved = Layout::Auto;
        width = defaultTextWidthForLayout(m_viewPreferredTextLayout);
    }
    const bool wasRunning = textWidthChangeRunning();
    quint64 job = postAction(
        std::make_shared<SceneSetRootDocumentTextPreferredLayoutAction>(resolved, width));
    if (resolved != Layout::Auto && job != 0)
        job = postAction(std::make_shared<SceneSetRootDocumentTextWidthAction>(width));
    if (job != 0)
        m_pendingTextWidthJob = job;
    if (!wasRunning && textWidthChangeRunning())
        Q_EMIT textWidthChangeRunningChanged();
}

void SceneController::enableAutoReflow()
{
    using Layout = SceneTextItem::PreferredLayout;
    const double width = m_viewPreferredTextLayout == Layout::Narrow ? 740
        : m_viewPreferredTextLayout == Layout::Wide                  ? 1152
                                                                     : 936;
    m_savedTextWidth = m_rootDocumentTextWidth;
    const bool wasRunning = textWidthChangeRunning();
    const quint64 job = postAction(
        std::make_shared<SceneSetRootDocumentTextPreferredLayoutAction>(Layout::Auto, width));
    if (job != 0)
        m_pendingTextWidthJob = job;
    if (!wasRunning && textWidthChangeRunning())
        Q_EMIT textWidthChangeRunningChanged();
}

void SceneController::disableAutoReflow()
{
    const bool wasRunning = textWidthChangeRunning();
    const quint64 job = postAction(
        std::make_shared<SceneSetRootDocumentTextPreferredLayoutAction>(m_savedTextWidth));
    m_savedTextWidth.reset();
    if (job != 0)
        m_pendingTextWidthJob = job;
    if (!wasRunning && textWidthChangeRunning())
        Q_EMIT textWidthChangeRunningChanged();
}
