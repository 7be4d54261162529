#pragma once

// A scene with a local author and a root text for the action and anchor tests, strokes
// made from a few numbers, and the page's content as its stored form reads back: what a
// user sees of layers, items, anchors and text, without the ids and tombstones that undo
// leaves behind.

#include "pagefile/scenefile-test-support.h"
#include "text/pagefonts-test-support.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenetextaction.h"
#include "scene/actions/scenetextedits.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/items/line.h"
#include "scene/model/scene.h"
#include "scene/model/scenegroupitem.h"
#include "scene/model/sceneitem-line.h"
#include "scene/text/sceneglyphrange.h"
#include "scene/text/scenetextitem.h"

#include "testsupport/category-log.h"

#include <QString>
#include <QTextStream>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace actiontest {

inline const QUuid kLocalAuthor("{00000000-0000-4000-8000-0000000000a1}");

// The values the stack's bool signal carries, for as long as the stack lives.
inline std::shared_ptr<QList<bool>> record(SceneActionStack &stack,
                                           void (SceneActionStack::*signal)(bool))
{
    auto values = std::make_shared<QList<bool>>();
    QObject::connect(&stack, signal, [values](bool value) { values->append(value); });
    return values;
}

inline std::shared_ptr<int> countChanges(SceneActionStack &stack)
{
    auto count = std::make_shared<int>(0);
    QObject::connect(&stack, &SceneActionStack::changed, [count] { ++*count; });
    return count;
}

// A stroke from start, count points apart by step each.
inline Line stroke(QPointF start, int count, QPointF step, Line::Tool tool = Line::Ballpointv2)
{
    Line line;
    line.setTool(tool);
    for (int i = 0; i < count; ++i) {
        LinePoint point;
        point.x = static_cast<float>(start.x() + step.x() * i);
        point.y = static_cast<float>(start.y() + step.y() * i);
        point.setWidth(2);
        point.setPressure(0.5f);
        line.points.append(point);
    }
    return line;
}

inline std::shared_ptr<SceneLineItem> lineItem(const Line &line)
{
    return std::make_shared<SceneLineItem>(line);
}

inline int anchorPosition(const SceneTextItem *text, crdt::Id id)
{
    if (id == SceneAnchorManager::BeforeStartAnchorId)
        return -1;
    if (id == SceneAnchorManager::EndOfDocumentAnchorId)
        return text ? text->length() : 0;
    return text ? text->crdtDocument().lookupItem(id).position : -2;
}

inline void describeNode(QTextStream &out, const SceneTreeNode &node, const SceneTextItem *text,
                         QPointF offset, int depth)
{
    const QString indent(depth * 2, QLatin1Char(' '));
    for (const SceneItemPtr &item : node.items()) {
        if (const SceneLineItem *line = asLineItem(item.get())) {
            out << indent << "line " << line->line.tool() << ':';
            for (const LinePoint &point : line->line.points)
                out << ' ' << QString::number(point.x + offset.x(), 'f', 1) << ','
                    << QString::number(point.y + offset.y(), 'f', 1);
            out << '\n';
        } else if (const SceneGlyphRangeItem *glyphs = asGlyphRangeItem(item.get())) {
            out << indent << "glyphs " << glyphs->start << '+' << glyphs->length << ' '
                << glyphs->text << '\n';
        } else if (item->type() == SceneItem::Group) {
            const auto &group = static_cast<const SceneGroupItem &>(*item);
            // A group item whose node was moved or deleted shows nothing, like a tombstone.
            if (!group.node)
                continue;
            const SceneTreeNode &child = *group.node;
            out << indent << "group " << child.name.value << " visible " << child.visible.value
                << " mode " << child.anchorMode.value << " anchor "
                << anchorPosition(text, child.anchorId.value) << '\n';
            describeNode(out, child, text, offset + child.origin(), depth + 1);
        } else {
            out << indent << "item of kind " << item->type() << '\n';
        }
    }
}

// What a reader of the page sees: layers in order with their items at their scene
// positions, groups with their anchor positions, the text with its paragraph styles, the
// current layer and the display switches.
inline QString describe(const Scene &scene)
{
    QString text;
    QTextStream out(&text);
    const SceneTextItem *root = scene.rootText().get();
    out << "current " << scene.currentLayer() << " background " << scene.backgroundVisible()
        << " text visible " << scene.rootDocumentVisible() << '\n';
    if (root) {
        out << "text " << root->crdtDocument().plainText() << '\n';
        for (const int start : root->blockPositions(0, root->length()))
            out << " paragraph " << start << " style "
                << static_cast<int>(root->paragraphStyleAt(start).type()) << " check "
                << root->paragraphStyleAt(start).isChecked()
                << root->paragraphStyleAt(start).isImplicitlyChecked()
                << root->paragraphStyleAt(start).isPartiallyChecked() << '\n';
    }
    describeNode(out, *scene.tree().rootNode(), root, QPointF(), 0);
    return text;
}

// The page as written to its file and read back into a new scene.
inline QString storedContent(const Scene &scene)
{
    Scene copy {scene::makeSceneHelpers};
    const QByteArray body = scenefiletest::writeBody(scene);
    EXPECT_FALSE(body.isEmpty());
    EXPECT_EQ(scenefiletest::readBody(body, copy).value(), 1);
    return describe(copy);
}

class ActionSceneTest : public testing::Test
{
public:
    static void SetUpTestSuite() { ensureTextFontsLoaded(); }

    void SetUp() override
    {
        scene = std::make_unique<Scene>(scene::makeSceneHelpers);
        scene->setAuthor(kLocalAuthor, false, false);
    }
    void TearDown() override { SceneActionStack::setReadOnly(false); }

    SceneActionStack &stack() const { return *scene->actionStack(); }
    SceneTreeNode &layer(int index) const
    {
        return *scene->tree().findNode(scene->layerIdAt(index));
    }
    crdt::Id layerId(int index) const { return scene->layerIdAt(index); }
    // Typed through the stack, as the editor types.
    void type(int position, const QString &text)
    {
        stack().push(makeInsertAction(*scene->rootText(), position, text));
    }

    std::unique_ptr<Scene> scene;
};

} // namespace actiontest
