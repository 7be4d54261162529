/*
 * Presents the layers of a scene controller to QML as a flat list, one row per layer, with the row
 * number as the layer index. The model keeps a copy of the rows it last announced; each change
 * signal from the controller's layers leads to refresh(), which compares that copy with the
 * current state and tells the views just what differs. data() reads the controller directly, so
 * the copy serves for the comparison and the row count.
 */
#include "sceneview/scenelayersmodel.h"

#include "controller/scenelayers.h"

namespace pefm::libs::sceneview {

void SceneLayersModel::setController(SceneController *controller)
{
    if (controller == m_controller.data())
        return;
    // Both senders have to be disconnected, the controller and its layers object, or changes in
    // the former controller's layers would go on refreshing this model.
    if (m_controller) {
        disconnect(m_controller, nullptr, this, nullptr);
        disconnect(m_controller->layers(), nullptr, this, nullptr);
    }
    m_controller = controller;
    if (controller) {
        connect(controller->layers(), &SceneLayers::layerStatesChanged, this,
                &SceneLayersModel::refresh);
        connect(controller->layers(), &SceneLayers::currentLayerChanged, this,
                &SceneLayersModel::refresh);
    }
    refresh();
    Q_EMIT controllerChanged();
}

int SceneLayersModel::count() const
{
    return m_controller ? static_cast<int>(m_controller->layers()->layerCount()) : 0;
}

int SceneLayersModel::rowCount(const QModelIndex &parent) const
{
    // The number of rows already announced to the views, which may lag behind count() until
    // refresh() has run. A valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : m_rowsShown;
}

QHash<int, QByteArray> SceneLayersModel::roleNames() const
{
    return {
        {LayerIndexRole, "layerIndex"},
        {LayerNameRole, "layerName"},
        {LayerVisibleRole, "layerVisible"},
        {LayerSelectedRole, "layerSelected"},
        {LayerMoveUpEnabledRole, "layerMoveUpEnabled"},
        {LayerMoveDownEnabledRole, "layerMoveDownEnabled"},
        {LayerMergeEnabledRole, "layerMergeEnabled"},
        {LayerTrashEnabledRole, "layerTrashEnabled"},
    };
}

QVariant SceneLayersModel::data(const QModelIndex &index, int role) const
{
    if (!m_controller)
        return {};
    const int row = index.row();
    const int layers = count();
    if (row < 0 || row >= layers)
        return {};
    switch (role) {
    case LayerIndexRole:
        return row;
    case LayerNameRole:
        return m_controller->layerName(row);
    case LayerVisibleRole:
        return m_controller->isLayerVisible(row);
    case LayerSelectedRole:
        return row == m_controller->layers()->currentLayer();
    case LayerMoveUpEnabledRole:
        // Row 0 is the bottom layer. With three layers, rows 0 and 1 can move up, rows 1 and 2 can
        // move down or merge, and each can be trashed; a single layer can do none of these.
        return row < layers - 1;
    case LayerMoveDownEnabledRole:
    case LayerMergeEnabledRole:
        return row > 0;
    case LayerTrashEnabledRole:
        return layers > 1;
    default:
        return {};
    }
}

void SceneLayersModel::refresh()
{
    // Without a controller the rows of the last one stay.
    if (!m_controller)
        return;
    const int n = count();
    QList<LayerRow> rows;
    for (int i = 0; i < n; ++i)
        rows.append({m_controller->layerName(i), m_controller->isLayerVisible(i),
                     i == m_controller->layers()->currentLayer(), i<n - 1, i> 0, i > 0, n > 1});
    if (m_rows.isEmpty()) {
        beginResetModel();
        m_rows = rows;
        m_rowsShown = n;
        endResetModel();
        Q_EMIT countChanged();
        return;
    }
    const int m = m_rowsShown;
    // Going from 3 rows to 5, rows 0 to 2 are compared and rows 3 to 4 inserted. Row 2 is reported
    // as changed even if its layer is the same, since it is no longer the top one and can now move
    // up.
    for (int i = 0; i < std::min(m, n); ++i) {
        if (m_rows.value(i) != rows[i]) {
            if (i < m_rows.size())
                m_rows[i] = rows[i];
            Q_EMIT dataChanged(index(i), index(i), {});
        }
    }
    if (n > m) {
        beginInsertRows(QModelIndex(), m, n - 1);
        m_rows = rows;
        m_rowsShown = n;
        endInsertRows();
        Q_EMIT countChanged();
    } else if (n < m) {
        beginRemoveRows(QModelIndex(), n, m - 1);
        m_rows = rows;
        m_rowsShown = n;
        endRemoveRows();
        Q_EMIT countChanged();
    } else {
        m_rows = rows;
    }
}

} // namespace pefm::libs::sceneview
