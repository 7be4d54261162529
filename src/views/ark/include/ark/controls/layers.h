#pragma once

// The design system's description of a layer panel: a list of layers, each with a label,
// an eye button, a row of action buttons and a selection flag. Filled from native code.

#include <QAbstractListModel>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace ark::controls {

class LayerAction : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(State state READ state WRITE setState NOTIFY stateChanged)

public:
    enum class State { Default = 0, Disabled = 1, Hidden = 2 };
    Q_ENUM(State)

    explicit LayerAction(const QString &icon = {});

    QString icon() const { return m_icon; }
    void setIcon(const QString &icon);
    State state() const { return m_state; }
    void setState(State state);

public Q_SLOTS:
    void click();

Q_SIGNALS:
    void iconChanged();
    void stateChanged();
    void clicked();

private:
    QString m_icon;
    State m_state = State::Default;
};

class LayerToggleAction : public LayerAction
{
    Q_OBJECT
    Q_PROPERTY(QString iconTrue READ iconTrue WRITE setIconTrue NOTIFY iconTrueChanged)
    Q_PROPERTY(QString iconFalse READ iconFalse WRITE setIconFalse NOTIFY iconFalseChanged)
    Q_PROPERTY(bool toggle READ toggle WRITE setToggle NOTIFY toggleChanged)

public:
    LayerToggleAction() = default;

    QString iconTrue() const { return m_iconTrue; }
    void setIconTrue(const QString &icon);
    QString iconFalse() const { return m_iconFalse; }
    void setIconFalse(const QString &icon);
    bool toggle() const { return m_toggle; }
    void setToggle(bool toggle);

public Q_SLOTS:
    // Switches whatever the state: the eye of a locked layer still shows and hides it.
    void click();

Q_SIGNALS:
    void toggleChanged();
    void iconTrueChanged();
    void iconFalseChanged();

private:
    QString m_iconTrue;
    QString m_iconFalse;
    bool m_toggle = true;
};

class LayerActionsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int ItemRole = Qt::UserRole + 1;

    LayerActionsModel() = default;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void addAction(std::unique_ptr<LayerAction> action);
    LayerAction *actionAt(int row) const;

private:
    std::vector<std::unique_ptr<LayerAction>> m_actions;
};

class LayerItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(ark::controls::LayerToggleAction *visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(ark::controls::LayerActionsModel *actions READ actions NOTIFY actionsChanged)

public:
    LayerItem() = default;

    QString label() const { return m_label; }
    void setLabel(const QString &label);
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    LayerToggleAction *visible() { return &m_visible; }
    LayerActionsModel *actions() { return &m_actions; }

Q_SIGNALS:
    void labelChanged();
    void selectedChanged(bool selected);
    void visibleChanged();
    void actionsChanged();

private:
    QString m_label;
    LayerToggleAction m_visible;
    LayerActionsModel m_actions;
    bool m_selected = false;
};

// Row 0 is the newest item: the list runs oldest to newest, the rows the other way.
class LayersModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int rowCount READ count NOTIFY rowCountChanged)

public:
    static constexpr int ItemRole = Qt::UserRole + 1;

    LayersModel() = default;

    int count() const { return static_cast<int>(m_items.size()); }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void addItem(std::shared_ptr<LayerItem> item);
    // False for an item the model does not hold.
    bool removeItem(LayerItem *item);
    // False for equal rows or a row outside the model.
    bool moveItem(int from, int to);
    LayerItem *itemAt(int row) const;
    int indexOf(const LayerItem *item) const;

Q_SIGNALS:
    void rowCountChanged();

private:
    std::vector<std::shared_ptr<LayerItem>> m_items;
    // Removed items stay alive as long as the model: views may still hold their pointers.
    std::vector<std::shared_ptr<LayerItem>> m_removedItems;
};

} // namespace ark::controls
