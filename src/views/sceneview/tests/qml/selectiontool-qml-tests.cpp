// The selection tool's QML on its own, over stand-ins of the page view and its controller and
// with the program's clipboard: the pen ends a selection and the selection tool keeps it, a
// paste lands where the page view places the copied strokes and goes on with the selection
// tool, and copy, cut and delete act on the controller's layer.

#include "ui/clipboard.h"

#include "testsupport/qml-window.h"

#include <QPointF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRectF>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The controller's layers and item selection as the tool reads them.
class StandInLayers : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int currentLayer READ currentLayer CONSTANT)

public:
    int currentLayer() const { return 2; }
};

class StandInItemSelection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool containsStroke READ containsStroke CONSTANT)

public:
    bool containsStroke() const { return true; }
};

// The controller's calls that the tool makes, written down as they come.
class StandInController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *layers READ layers CONSTANT)
    Q_PROPERTY(QObject *itemSelection READ itemSelection CONSTANT)

public:
    QObject *layers() { return &m_layers; }
    QObject *itemSelection() { return &m_itemSelection; }

    Q_INVOKABLE QList<std::shared_ptr<SceneItem>> cloneSelectedItems(int layer, double scale)
    {
        calls << QStringLiteral("clone %1 %2").arg(layer).arg(scale);
        return {std::shared_ptr<SceneItem>()};
    }
    Q_INVOKABLE void cloneAddAndSelectItems(int layer,
                                            const QList<std::shared_ptr<SceneItem>> &items,
                                            double scale, const QPointF &at)
    {
        calls << QStringLiteral("paste %1 %2 %3 at %4,%5")
                     .arg(layer)
                     .arg(items.size())
                     .arg(scale)
                     .arg(at.x())
                     .arg(at.y());
    }
    Q_INVOKABLE QRectF getItemBoundingRect(const QList<std::shared_ptr<SceneItem>> &) const
    {
        return QRectF(10, 20, 30, 40);
    }
    Q_INVOKABLE void clearSelectedItems() { calls << QStringLiteral("clear"); }
    Q_INVOKABLE void deleteSelectedItems(int layer)
    {
        calls << QStringLiteral("delete %1").arg(layer);
    }

    QStringList calls;

private:
    StandInLayers m_layers;
    StandInItemSelection m_itemSelection;
};

// A page view places pasted strokes a little off where they were, as a smaller page would.
class StandInView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller MEMBER controller CONSTANT)

public:
    Q_INVOKABLE QPointF pastePosition(const QRectF &items) const
    {
        return items.topLeft() + QPointF(5, 5);
    }

    QObject *controller = nullptr;
};

struct ToolRow
{
    const char *name;
    bool withController;
    // Strokes on the clipboard before the steps.
    bool copiedBefore;
    std::vector<const char *> steps;
    QStringList calls;
    bool activeAfter;
    bool copiedAfter;
};

void PrintTo(const ToolRow &row, std::ostream *os)
{
    *os << row.name;
}

class SelectionToolQml : public testing::TestWithParam<ToolRow>
{
protected:
    // One engine for the run: the clipboard is one instance, which only one engine may reach.
    static void SetUpTestSuite()
    {
        engine = new QQmlEngine;
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        clipboard = new Clipboard;
        // Once for the whole run: a registration stays until the program ends.
        qmlRegisterSingletonInstance("com.corvantine", 1, 0, "Clipboard", clipboard);
    }
    static void TearDownTestSuite()
    {
        delete engine;
        engine = nullptr;
        delete clipboard;
        clipboard = nullptr;
    }

    void SetUp() override
    {
        clipboard->clearItems();
        view.controller = GetParam().withController ? &controller : nullptr;
        QQmlComponent component(engine);
        component.setData("import client.sceneview\nSelectionTool {}\n",
                          QUrl(QStringLiteral("qrc:/selectiontool-qml-test.qml")));
        tool.reset(component.create());
        ASSERT_TRUE(tool) << component.errorString().toStdString();
        tool->setProperty("sceneView", QVariant::fromValue<QObject *>(&view));
    }
    void TearDown() override { EXPECT_TRUE(warnings.take().isEmpty()); }

    static inline QQmlEngine *engine = nullptr;
    static inline Clipboard *clipboard = nullptr;
    qztest::QmlWarnings warnings;
    StandInController controller;
    StandInView view;
    std::unique_ptr<QObject> tool;
};

TEST_P(SelectionToolQml, ActsOnTheSelectionOfThePageShown)
{
    const ToolRow &row = GetParam();
    if (row.copiedBefore)
        clipboard->setItems({std::shared_ptr<SceneItem>()});
    for (const char *step : row.steps)
        ASSERT_TRUE(QMetaObject::invokeMethod(tool.get(), step)) << step;
    EXPECT_EQ(controller.calls, row.calls);
    EXPECT_EQ(tool->property("active").toBool(), row.activeAfter);
    EXPECT_EQ(clipboard->hasItems(), row.copiedAfter);
    if (row.copiedAfter && !row.copiedBefore) {
        EXPECT_EQ(clipboard->lastCopiedType(), Clipboard::Items);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SelectionToolQml,
    testing::Values(
        ToolRow {
            "ThePenEndsTheSelection", true, false, {"toggle", "toggle"}, {"clear"}, false, false},
        ToolRow {"TheSelectionToolKeepsIt", true, false, {"toggle"}, {}, true, false},
        ToolRow {"ThePenAgainChangesNothing",
                 true,
                 false,
                 {"toggle", "toggle", "toggle", "toggle"},
                 {"clear", "clear"},
                 false,
                 false},
        ToolRow {"Copied", true, false, {"copySelection"}, {"clone 2 1"}, false, true},
        ToolRow {
            "Cut", true, false, {"cutSelection"}, {"clone 2 1", "delete 2", "clear"}, false, true},
        ToolRow {"Deleted", true, false, {"deleteSelection"}, {"delete 2", "clear"}, false, false},
        ToolRow {"PastedWhereThePagePlacesIt",
                 true,
                 true,
                 {"pasteStrokes"},
                 {"paste 2 1 1 at 15,25"},
                 true,
                 true},
        ToolRow {"NothingToPaste", true, false, {"pasteStrokes"}, {}, false, false},
        ToolRow {"NoPageShown",
                 false,
                 true,
                 {"copySelection", "cutSelection", "deleteSelection", "pasteStrokes", "toggle"},
                 {},
                 true,
                 true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

#include "selectiontool-qml-tests.moc"
