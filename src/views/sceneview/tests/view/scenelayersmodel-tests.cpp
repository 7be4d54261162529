/*
 * Checks the list model that shows a page's layers, against a real controller working on a test
 * page. Layers are added through the controller, which finishes its work later, so the tests wait
 * for its state before they read the model. The flags of a row depend on its place in the stack
 * and on the number of layers, so a change in one layer can alter the row of another.
 */
#include "controller/scenelayers.h"
#include "tile-test-support.h"

#include "sceneview/scenelayersmodel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using pefm::libs::sceneview::SceneLayersModel;

struct LayerModelFixture
{
    explicit LayerModelFixture(int layers)
    {
        controller = SceneController::create(fixture.worker.get(), fixture.pageId(0));
        // Creation goes on in the background; the first layer count is read only once the
        // controller has come to rest.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->updating(); }, 20000));
        while (controller->layers()->layerCount() < layers) {
            const qsizetype before = controller->layers()->layerCount();
            controller->addLayer();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    // Both conditions are needed: the count shows that this layer has arrived, and
                    // the end of the update keeps the next addLayer from running into unfinished
                    // work.
                    return controller->layers()->layerCount() > before && !controller->updating();
                },
                20000));
        }
    }

    // Reads one role from top to bottom, so that a single comparison covers every row.
    std::vector<bool> column(const SceneLayersModel &model, int role) const
    {
        std::vector<bool> values;
        for (int row = 0; row < model.rowCount(); ++row)
            values.push_back(model.data(model.index(row), role).toBool());
        return values;
    }

    // Declared before the controller, so the worker that the controller was created with is
    // destroyed after this reference to the controller is dropped.
    tiletest::TileWorkerFixture fixture;
    std::shared_ptr<SceneController> controller;
};

TEST(SceneLayersModel, RowsTellWhatMayBeDoneToEachLayer)
{
    LayerModelFixture three(3);
    three.controller->setCurrentLayer(1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return three.controller->layers()->currentLayer() == 1; }, 20000));
    SceneLayersModel model;
    model.setController(three.controller.get());
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.count(), 3);
    using M = SceneLayersModel;
    EXPECT_EQ(three.column(model, M::LayerSelectedRole), (std::vector<bool> {false, true, false}));
    // Row 0 is the bottom layer. The last row has nothing above it and cannot move up; row 0 has
    // nothing below it and can neither move down nor merge. Any of the three may be deleted, since
    // others remain.
    EXPECT_EQ(three.column(model, M::LayerMoveUpEnabledRole),
              (std::vector<bool> {true, true, false}));
    EXPECT_EQ(three.column(model, M::LayerMoveDownEnabledRole),
              (std::vector<bool> {false, true, true}));
    EXPECT_EQ(three.column(model, M::LayerMergeEnabledRole),
              (std::vector<bool> {false, true, true}));
    EXPECT_EQ(three.column(model, M::LayerTrashEnabledRole),
              (std::vector<bool> {true, true, true}));
    EXPECT_EQ(model.data(model.index(2), M::LayerIndexRole).toInt(), 2);
    // Row 3 is one past the end, so its index is invalid and the model must answer with an empty
    // value.
    EXPECT_FALSE(model.data(model.index(3), M::LayerIndexRole).isValid());
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
    EXPECT_EQ(model.roleNames().size(), 8);
}

TEST(SceneLayersModel, ASingleLayerMayNotMoveMergeOrGo)
{
    using M = SceneLayersModel;
    LayerModelFixture one(1);
    SceneLayersModel single;
    single.setController(one.controller.get());
    EXPECT_EQ(one.column(single, M::LayerMoveUpEnabledRole), (std::vector<bool> {false}));
    EXPECT_EQ(one.column(single, M::LayerMergeEnabledRole), (std::vector<bool> {false}));
    EXPECT_EQ(one.column(single, M::LayerTrashEnabledRole), (std::vector<bool> {false}));
}

// A layer added at the end changes the flags of the one below it and is inserted as a row.
TEST(SceneLayersModel, ALayerAtTheEndIsInsertedAndTheRowBelowChanges)
{
    LayerModelFixture fixture(3);
    SceneLayersModel model;
    model.setController(fixture.controller.get());
    QSignalSpy inserted(&model, &SceneLayersModel::rowsInserted);
    QSignalSpy dataChanged(&model, &SceneLayersModel::dataChanged);
    QSignalSpy count(&model, &SceneLayersModel::countChanged);
    fixture.controller->addLayer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 4; }, 20000));
    EXPECT_EQ(inserted.count(), 1);
    // The second argument of rowsInserted is the first new row: with rows 0 to 2 present, the new
    // layer becomes row 3.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 3);
    EXPECT_GE(count.count(), 1);
    // Row 2 was the last and could not move up; with a layer above it now it can, so views must be
    // told to read it again.
    bool rowTwoChanged = false;
    for (const auto &signal : dataChanged)
        rowTwoChanged = rowTwoChanged || signal.at(0).toModelIndex().row() == 2;
    EXPECT_TRUE(rowTwoChanged);
}

TEST(SceneLayersModel, WithoutAControllerTheRowsStayAndCountIsZero)
{
    LayerModelFixture fixture(2);
    SceneLayersModel model;
    QSignalSpy changed(&model, &SceneLayersModel::controllerChanged);
    model.setController(fixture.controller.get());
    model.setController(fixture.controller.get());
    EXPECT_EQ(changed.count(), 1);
    model.setController(nullptr);
    EXPECT_EQ(changed.count(), 2);
    // The two counts part here: the rows remain while count drops to 0 and the data turns invalid.
    // Code that walks the rows has to cope with empty values.
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.count(), 0);
    EXPECT_FALSE(model.data(model.index(0), SceneLayersModel::LayerNameRole).isValid());
}

} // namespace
