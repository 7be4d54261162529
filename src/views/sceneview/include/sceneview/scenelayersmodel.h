#pragma once

// The layers of a page editor as a list model for the layer list: one row a layer, bottom
// layer first, with what may be done to it. Rows are compared with the last published ones
// so that a change shows as changed data, and layers added or removed at the end as inserted
// or removed rows.

#include "sceneview/scenecontroller.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

namespace pefm::libs::sceneview {

class SceneLayersModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(
        SceneController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        LayerIndexRole = Qt::UserRole + 1,
        LayerNameRole,
        LayerVisibleRole,
        LayerSelectedRole,
        LayerMoveUpEnabledRole,
        LayerMoveDownEnabledRole,
        LayerMergeEnabledRole,
        LayerTrashEnabledRole,
    };

    using QAbstractListModel::QAbstractListModel;

    SceneController *controller() const { return m_controller; }
    void setController(SceneController *controller);
    // Read from the controller each time; 0 without one.
    int count() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void controllerChanged();
    void countChanged();

private:
    struct LayerRow
    {
        QString name;
        bool visible = true;
        bool selected = false;
        bool moveUpEnabled = false;
        bool moveDownEnabled = false;
        bool mergeEnabled = false;
        bool trashEnabled = false;
        friend bool operator==(const LayerRow &, const LayerRow &) = default;
    };

    void refresh();

    QPointer<SceneController> m_controller;
    int m_rowsShown = 0;
    QList<LayerRow> m_rows;
};

} // namespace pefm::libs::sceneview
