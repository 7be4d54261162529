#pragma once

// The selected items as the editor knows them: what the selection analysis last found, and
// the transform of the selection that the pen is dragging, collected on the GUI thread as
// the pending edit. The worker gets a copy of the pending edit with each preview and with
// the final apply; the selection itself lives in the scene. QML reads these values here
// (SceneController::itemSelection) and edits the selection through the controller.

#include "scene/items/sceneitem.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QTransform>

#include <functional>
#include <memory>

class ScenePoster;

class ItemSelectionEdit : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QTransform pendingEdit READ pendingEdit NOTIFY pendingEditChanged)
    Q_PROPERTY(bool containsStroke READ containsStroke NOTIFY containsStrokeChanged)
    Q_PROPERTY(bool containsImage READ containsImage NOTIFY containsImageChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemCountChanged)

public:
    // currentLayer: the index of the layer a preview runs on.
    ItemSelectionEdit(const ScenePoster &poster, std::function<int()> currentLayer);

    QTransform pendingEdit() const { return m_pendingEdit; }
    bool hasItemsToEdit() const { return m_hasItemsToEdit; }
    bool containsStroke() const { return m_containsStroke; }
    bool containsImage() const { return m_containsImage; }
    int itemCount() const { return m_itemCount; }

    // Each step applies after the earlier ones and is previewed at once.
    void move(const QPointF &offset);
    void rotate(const QPointF &origin, double rotation);
    void scale(const QPointF &origin, double xScale, double yScale);
    // Transforms the selection of the layer by the pending edit as one undo step; nothing
    // without a pending edit.
    void apply(int layer);
    // Drops the pending edit and the scene's items to edit.
    void cancel();
    void deleteSelected(int layer);
    void clearSelected();
    // Copies of items, scaled about the origin, added to the layer around position and
    // selected.
    void cloneAddAndSelect(int layer, const QList<SceneItemPtr> &items, double scaleFactor,
                           const QPointF &position);

    // The selection analysis's answer, on the GUI thread.
    void analysisReady(bool hasItems, bool containsStroke, bool containsImage, int itemCount);

Q_SIGNALS:
    void pendingEditChanged();
    void containsStrokeChanged();
    void containsImageChanged();
    void itemCountChanged();

private:
    void compose(const QTransform &step);

    const ScenePoster &m_poster;
    std::function<int()> m_currentLayer;
    bool m_hasItemsToEdit = false;
    bool m_containsStroke = false;
    bool m_containsImage = false;
    int m_itemCount = 0;
    QTransform m_pendingEdit;
};
