#pragma once

// The page's layers as the editor knows them: the mirrored list, the current layer and the
// background's visibility, and the operations on them. QML names a layer by its index in
// the mirrored list; the index becomes the layer's id here, at posting time, so that an
// action still names the same layer when indices shift before it runs. Only the
// current-layer action carries the index itself. QML reads the mirrored values here
// (SceneController::layers) and changes them through the controller.

#include "scene/model/scene.h"

#include "crdt/id.h"

#include <QList>
#include <QObject>
#include <QString>

class ScenePoster;

class SceneLayers : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qsizetype layerCount READ layerCount NOTIFY layerStatesChanged)
    Q_PROPERTY(int currentLayer READ currentLayer NOTIFY currentLayerChanged)
    Q_PROPERTY(bool backgroundVisible READ backgroundVisible NOTIFY backgroundVisibleChanged)

public:
    // logTag names the owner in the log lines.
    SceneLayers(const ScenePoster &poster, const void *logTag);

    const QList<Scene::LayerState> &states() const { return m_states; }
    qsizetype layerCount() const { return m_states.size(); }
    int currentLayer() const { return m_currentLayer; }
    bool backgroundVisible() const { return m_backgroundVisible; }

    // The id of the mirrored layer at index; the null id, with a warning, out of range.
    crdt::Id idAt(int index) const;
    // Empty and visible out of range.
    QString name(int layer) const;
    bool isVisible(int layer) const;

    // Each posts its action or callback; those naming a layer post nothing out of range.
    void setCurrentLayer(int layer);
    void setName(int layer, const QString &name);
    void setVisible(int layer, bool visible);
    void add();
    void remove(int layer);
    void move(int layer, int newPosition);
    void mergeDown(int layer);
    void clearLinesIn(int layer);
    void clearLines();
    void setBackgroundVisible(bool visible);

    // Mirror rules, on the GUI thread: each stores and notifies only a changed value.
    void mirrorStates(const QList<Scene::LayerState> &layers);
    void mirrorCurrentLayer(int layer);
    void mirrorBackgroundVisible(bool visible);

Q_SIGNALS:
    void layerStatesChanged();
    void currentLayerChanged();
    void backgroundVisibleChanged();

private:
    const ScenePoster &m_poster;
    const void *m_logTag;
    QList<Scene::LayerState> m_states;
    int m_currentLayer = 0;
    bool m_backgroundVisible = true;
};
