/*
 * Implements the layer panel's actions, items and two list models. Setters signal changes to QML,
 * and the models hand out their objects under one role named "item". LayersModel stores items
 * oldest first and shows them newest first, so row and vector position are converted by count() -
 * 1 - row in both directions. Each change to its list sits between the begin and end calls that
 * views rely on.
 */
#include "ark/controls/layers.h"

namespace ark::controls {

LayerAction::LayerAction(const QString &icon) : m_icon(icon) { }

void LayerAction::setIcon(const QString &icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    Q_EMIT iconChanged();
}

void LayerAction::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void LayerAction::click()
{
    // Disabled and hidden actions swallow the click.
    if (m_state == State::Default)
        Q_EMIT clicked();
}

void LayerToggleAction::setIconTrue(const QString &icon)
{
    if (icon == m_iconTrue)
        return;
    m_iconTrue = icon;
    Q_EMIT iconTrueChanged();
}

void LayerToggleAction::setIconFalse(const QString &icon)
{
    if (icon == m_iconFalse)
        return;
    m_iconFalse = icon;
    Q_EMIT iconFalseChanged();
}

void LayerToggleAction::setToggle(bool toggle)
{
    if (toggle == m_toggle)
        return;
    m_toggle = toggle;
    Q_EMIT toggleChanged();
}

void LayerToggleAction::click()
{
    m_toggle = !m_toggle;
    // The icon is switched before toggleChanged, so a listener already sees the one that matches.
    // The base class's clicked() is not emitted here.
    setIcon(m_toggle ? m_iconTrue : m_iconFalse);
    Q_EMIT toggleChanged();
}

int LayerActionsModel::rowCount(const QModelIndex &) const
{
    return static_cast<int>(m_actions.size());
}

QVariant LayerActionsModel::data(const QModelIndex &index, int role) const
{
    LayerAction *action = role == ItemRole ? actionAt(index.row()) : nullptr;
    // Stored as QObject* so that QML gets an ordinary object; an unknown role or row gives an
    // empty QVariant.
    return action ? QVariant::fromValue(static_cast<QObject *>(action)) : QVariant();
}

QHash<int, QByteArray> LayerActionsModel::roleNames() const
{
    return {{ItemRole, "item"}};
}

void LayerActionsModel::addAction(std::unique_ptr<LayerAction> action)
{
    m_actions.push_back(std::move(action));
}

LayerAction *LayerActionsModel::actionAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return m_actions[static_cast<size_t>(row)].get();
}

void LayerItem::setLabel(const QString &label)
{
    // Not compared first, so setting an equal label signals too.
    m_label = label;
    Q_EMIT labelChanged();
}

void LayerItem::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    Q_EMIT selectedChanged(selected);
}

int LayersModel::rowCount(const QModelIndex &) const
{
    return count();
}

QVariant LayersModel::data(const QModelIndex &index, int role) const
{
    LayerItem *item = role == ItemRole ? itemAt(index.row()) : nullptr;
    return item ? QVariant::fromValue(static_cast<QObject *>(item)) : QVariant();
}

QHash<int, QByteArray> LayersModel::roleNames() const
{
    return {{ItemRole, "item"}};
}

void LayersModel::addItem(std::shared_ptr<LayerItem> item)
{
    // Appending to the vector puts the item at row 0 and pushes every other row down by one.
    beginInsertRows({}, 0, 0);
    m_items.push_back(std::move(item));
    endInsertRows();
    Q_EMIT rowCountChanged();
    // The oldest item's row moved down by one.
    const QModelIndex last = index(count() - 1, 0);
    Q_EMIT dataChanged(last, last, {});
}

bool LayersModel::removeItem(LayerItem *item)
{
    // Searching first also guards the item->selected() call below: null or a foreign pointer is
    // not found unless the list holds it.
    const int row = indexOf(item);
    if (row < 0)
        return false;
    // Read before the removal signals run, as their handlers may change the selection.
    const bool wasSelected = item->selected();
    beginRemoveRows({}, row, row);
    const auto position = m_items.begin() + (count() - 1 - row);
    // Copied before the erase, so the item never loses its last owner.
    m_removedItems.push_back(*position);
    m_items.erase(position);
    endRemoveRows();
    Q_EMIT rowCountChanged();
    // Selection passes to the item that took over the row, or to the new last row. Removing row 2
    // of three leaves two items, and min(2, 1) selects row 1.
    if (wasSelected && count() > 0)
        itemAt(std::min(row, count() - 1))->setSelected(true);
    return true;
}

bool LayersModel::moveItem(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= count() || to >= count())
        return false;
    const int low = std::min(from, to);
    const int high = std::max(from, to);
    // Announced as a move upwards whichever way the caller asked, because beginMoveRows() counts
    // the target differently for a move down and refuses a target right after the source.
    beginMoveRows({}, high, high, {}, low);
    // Exchanges just the two items: with rows A, B, C, D, moving 0 to 3 gives D, B, C, A.
    std::swap(m_items[static_cast<size_t>(count() - 1 - low)],
              m_items[static_cast<size_t>(count() - 1 - high)]);
    endMoveRows();
    // The announced move shifts the rows between the two; the swap does not, so views
    // read them all again.
    Q_EMIT dataChanged(index(low, 0), index(high, 0), {});
    return true;
}

LayerItem *LayersModel::itemAt(int row) const
{
    if (row < 0 || row >= count())
        return nullptr;
    // With three items, row 0 is position 2 and row 2 is position 0.
    return m_items[static_cast<size_t>(count() - 1 - row)].get();
}

int LayersModel::indexOf(const LayerItem *item) const
{
    for (size_t position = 0; position < m_items.size(); ++position) {
        if (m_items[position].get() == item)
            return count() - 1 - static_cast<int>(position);
    }
    return -1;
}

} // namespace ark::controls
