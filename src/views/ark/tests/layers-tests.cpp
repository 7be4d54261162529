/*
 * Checks the layer list model, its items and their actions without any view, by reading rows back
 * and counting signals. The model puts the newest item at row 0, so items added as A then B read
 * back as B, A. Items are shared pointers, and several tests keep their own references to compare
 * addresses or to read an item after its removal. Expected signal counts are exact, so an extra
 * notification fails as surely as a missing one.
 */
#include "ark/controls/layers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace ark::controls;

std::shared_ptr<LayerItem> layer(const QString &label)
{
    auto item = std::make_shared<LayerItem>();
    item->setLabel(label);
    return item;
}

TEST(LayersModel, NewestItemIsRowZero)
{
    LayersModel model;
    EXPECT_EQ(model.rowCount(), 0);
    // On an empty model index(0, 0) is itself invalid, and data() must answer it with an invalid
    // value.
    EXPECT_FALSE(model.data(model.index(0, 0), LayersModel::ItemRole).isValid());
    QSignalSpy rows(&model, &LayersModel::rowCountChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    auto a = layer("A");
    auto b = layer("B");
    model.addItem(a);
    model.addItem(b);
    EXPECT_EQ(model.itemAt(0), b.get());
    EXPECT_EQ(model.itemAt(1), a.get());
    EXPECT_EQ(rows.count(), 2);
    ASSERT_EQ(changed.count(), 2);
    // Adding B pushes A down to row 1, and the second dataChanged starts at that row.
    EXPECT_EQ(changed[1][0].toModelIndex().row(), 1);
    // 257 is Qt::UserRole + 1; the name "item" is what QML delegates use.
    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray> {{257, "item"}}));
}

TEST(LayersModel, RemovingTheSelectedRowSelectsItsSuccessor)
{
    struct Row
    {
        const char *name;
        int removedRow;
        int expectedSelectedRow;
    };
    // Adding C, B, A gives rows A, B, C. Removing row 0 moves B up to row 0, which becomes
    // selected. Removing row 2 leaves no row at that position, so the selection falls back to row
    // 1, again B.
    for (const Row &row : {Row {"top", 0, 0}, Row {"last", 2, 1}}) {
        LayersModel model;
        auto c = layer("C"), b = layer("B"), a = layer("A");
        model.addItem(c);
        model.addItem(b);
        model.addItem(a);
        LayerItem *removed = model.itemAt(row.removedRow);
        removed->setSelected(true);
        EXPECT_TRUE(model.removeItem(removed)) << row.name;
        // The removed item keeps its own selected flag; only the item taking over changes.
        EXPECT_TRUE(removed->selected()) << row.name;
        EXPECT_TRUE(model.itemAt(row.expectedSelectedRow)->selected()) << row.name;
    }
}

TEST(LayersModel, RemovingTheOnlySelectedItemAndUnknownItems)
{
    LayersModel model;
    auto only = layer("only");
    model.addItem(only);
    only->setSelected(true);
    // The spy is created after the selection, so it counts only what the removal emits. With no
    // item left to take over, that is nothing.
    QSignalSpy selected(only.get(), &LayerItem::selectedChanged);
    EXPECT_TRUE(model.removeItem(only.get()));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(selected.count(), 0);
    // An item the model does not hold is refused instead of removing row -1.
    LayerItem stranger;
    EXPECT_FALSE(model.removeItem(&stranger));
    EXPECT_EQ(model.indexOf(&stranger), -1);
}

TEST(LayersModel, RemovedItemStaysAliveWithTheModel)
{
    LayersModel model;
    LayerItem *raw = nullptr;
    {
        auto item = layer("gone");
        raw = item.get();
        model.addItem(item);
    }
    EXPECT_TRUE(model.removeItem(raw));
    EXPECT_EQ(raw->label(), "gone");
}

TEST(LayersModel, MoveSwapsBothWaysAndRefusesBadRows)
{
    // B starts at row 0 and A at row 1, so either direction must bring A to the top. Moving a row
    // onto itself or past the end is refused.
    for (const auto &[from, to] : {std::pair {0, 1}, std::pair {1, 0}}) {
        LayersModel model;
        auto a = layer("A"), b = layer("B");
        model.addItem(a);
        model.addItem(b);
        EXPECT_TRUE(model.moveItem(from, to));
        EXPECT_EQ(model.itemAt(0), a.get()) << from << "->" << to;
        EXPECT_FALSE(model.moveItem(0, 0));
        EXPECT_FALSE(model.moveItem(0, 5));
    }
}

// The action starts switched on, and setting the two icon names leaves icon() empty until a click
// picks one. The first click gives off, the second on. Even when disabled it switches, but without
// emitting clicked.
TEST(LayerToggleAction, ClickSwitchesWhateverTheState)
{
    LayerToggleAction action;
    action.setIconTrue("on");
    action.setIconFalse("off");
    EXPECT_TRUE(action.toggle());
    EXPECT_TRUE(action.icon().isEmpty());
    action.setState(LayerAction::State::Disabled);
    QSignalSpy toggled(&action, &LayerToggleAction::toggleChanged);
    QSignalSpy icon(&action, &LayerAction::iconChanged);
    QSignalSpy clicked(&action, &LayerAction::clicked);
    action.click();
    EXPECT_FALSE(action.toggle());
    EXPECT_EQ(action.icon(), "off");
    action.click();
    EXPECT_EQ(action.icon(), "on");
    EXPECT_EQ(toggled.count(), 2);
    EXPECT_EQ(icon.count(), 2);
    EXPECT_EQ(clicked.count(), 0);
}

TEST(LayerAction, ClickOnlyInDefaultState)
{
    LayerAction action("icon");
    QSignalSpy clicked(&action, &LayerAction::clicked);
    for (auto state : {LayerAction::State::Disabled, LayerAction::State::Hidden}) {
        action.setState(state);
        action.click();
    }
    EXPECT_EQ(clicked.count(), 0);
    action.setState(LayerAction::State::Default);
    action.click();
    EXPECT_EQ(clicked.count(), 1);
    QSignalSpy iconChanged(&action, &LayerAction::iconChanged);
    // The action was built with this same icon, so setting it again must stay silent.
    action.setIcon("icon");
    EXPECT_EQ(iconChanged.count(), 0);
}

// Unlike the icon, a label notifies even when its text is unchanged. The actions model belongs to
// the item and stays the same object between calls; adding to it emits no rowsInserted, and an
// index outside 0 to count - 1 gives null.
TEST(LayerItem, LabelAlwaysNotifiesAndActionsAreStable)
{
    LayerItem item;
    QSignalSpy label(&item, &LayerItem::labelChanged);
    item.setLabel("x");
    item.setLabel("x");
    EXPECT_EQ(label.count(), 2);
    LayerActionsModel *actions = item.actions();
    QSignalSpy inserted(actions, &QAbstractItemModel::rowsInserted);
    actions->addAction(std::make_unique<LayerAction>("a"));
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(actions->rowCount(), 1);
    EXPECT_EQ(actions->actionAt(-1), nullptr);
    EXPECT_EQ(actions->actionAt(1), nullptr);
    EXPECT_EQ(item.actions(), actions);
}

} // namespace
