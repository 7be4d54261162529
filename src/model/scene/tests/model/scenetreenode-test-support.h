#pragma once

// A tree that hands out ids and keeps parents for nodes under test, a fixture with one
// node, a plain item with a label, and a text form of a node's runs that tests compare
// against.

#include "scene/model/scenegroupitem.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetreenode.h"
#include "scene/render/scenerendercontext.h"

#include "crdt/uuid.h"
#include "crdt/uuidindexmap.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace scenetest {

class TestTree : public SceneTreeNodeOwner
{
public:
    std::uint16_t author = 1;
    std::uint64_t counter = 10;
    QHash<crdt::Id, crdt::Id> parents;
    QHash<crdt::Id, std::shared_ptr<SceneTreeNode>> nodes;

    crdt::Id nextId() override { return crdt::Id(author, ++counter); }
    crdt::Id parentOf(crdt::Id node) const override { return parents.value(node); }
    std::shared_ptr<SceneTreeNode> findNode(crdt::Id node) const override
    {
        return nodes.value(node);
    }
    Scene *scene() const override { return nullptr; }

    // A node of this tree; with a parent, linked into it with a group item at the end.
    std::shared_ptr<SceneTreeNode> makeNode(const crdt::UuidIndexMap &authors, crdt::Id id,
                                            const std::shared_ptr<SceneTreeNode> &parent = {})
    {
        auto node = std::make_shared<SceneTreeNode>(authors, id, this);
        nodes.insert(id, node);
        if (parent) {
            parents.insert(id, parent->id);
            parent->appendItem(std::make_shared<SceneGroupItem>(id, node));
            parent->addChildNode(node, false);
        }
        return node;
    }
};

// Authors 1 and 2; author 2 has the smaller UUID.
inline crdt::UuidIndexMap testAuthors()
{
    return crdt::UuidIndexMap::fromEntries({
        {crdt::Uuid::fromString("e4a45ee1-9300-4e2c-bea8-02f1236580c8"), 1},
        {crdt::Uuid::fromString("0b5566fc-d546-4486-ab8f-305380c6e362"), 2},
    });
}

// A node 1:3 of a test tree over testAuthors.
class NodeTest : public ::testing::Test
{
protected:
    crdt::UuidIndexMap authors = testAuthors();
    TestTree tree;
    std::shared_ptr<SceneTreeNode> node = tree.makeNode(authors, crdt::Id(1, 3));
};

// An item that is selectable, with a fixed rect; painting fills the rect with its colour.
class LabelItem : public SceneItem
{
public:
    explicit LabelItem(QString text, QRectF bounds = QRectF(0, 0, 10, 10))
        : SceneItem(SceneItem::Image), label(std::move(text)), rect(bounds)
    { }

    QString label;
    QRectF rect;
    QColor colour = Qt::blue;
    int paints = 0;

    std::shared_ptr<SceneItem> clone() const override
    {
        return std::shared_ptr<LabelItem>(new LabelItem(*this));
    }
    void paint(SceneRenderContext &context) override
    {
        ++paints;
        context.painter()->fillRect(rect, colour);
    }
    QRectF boundingRect() const override { return rect; }
    bool isSelectable() const override { return true; }
    bool isInRegion(const QRegion &region) const override
    {
        // QRegion::contains(QRect) answers overlap, not containment.
        const QRect aligned = rect.toAlignedRect();
        return region.intersected(aligned) == QRegion(aligned);
    }
    bool intersectsRegion(const QRegion &region) const override
    {
        return region.intersects(rect.toAlignedRect());
    }
    void translate(const QPointF &offset) override { rect.translate(offset); }
    void transform(const QTransform &transform, crdt::Id) override
    {
        rect = transform.mapRect(rect);
    }
    std::uint8_t version() const override { return versionOr(2); }
    std::uint8_t minVersion() const override { return minVersionOr(2); }
    bool isEqual(const SceneItem &other) const override
    {
        return other.type() == type() && static_cast<const LabelItem &>(other).label == label;
    }

protected:
    LabelItem(const LabelItem &) = default;
};

inline std::shared_ptr<LabelItem> label(const char *text, QRectF rect = QRectF(0, 0, 10, 10))
{
    return std::make_shared<LabelItem>(QString::fromUtf8(text), rect);
}

inline LinePoint point(float x, float y, float width = 2)
{
    LinePoint p;
    p.x = x;
    p.y = y;
    p.setWidth(width);
    return p;
}

inline std::shared_ptr<SceneLineItem> lineItem(Line::Tool tool, QList<LinePoint> points = {},
                                               Line::Color color = Line::Black)
{
    Line line;
    line.setTool(tool);
    line.color = color;
    line.points = points.isEmpty() ? QList<LinePoint> {point(1, 1), point(5, 5)} : points;
    line.invalidateBoundingRect();
    return std::make_shared<SceneLineItem>(line);
}

// Live runs by what they hold (label, "line <tool>" or "group <node>"), tombstones as
// "x<first>-<last>"; one space between runs.
inline std::string runsText(const SceneTreeNode &node)
{
    QStringList parts;
    for (const SceneTreeNode::ItemRun &run : node.sequence) {
        if (run.isDeleted()) {
            parts << QString::fromStdString(fmt::format("x{}-{}", run.id, run.lastId()));
        } else if (const auto *text = dynamic_cast<const LabelItem *>(run.value.get())) {
            parts << text->label;
        } else if (const SceneLineItem *line = asLineItem(run.value.get())) {
            parts << QStringLiteral("line%1").arg(int(line->line.tool()));
        } else if (run.value && run.value->type() == SceneItem::Group) {
            const auto &group = static_cast<const SceneGroupItem &>(*run.value);
            parts << QString::fromStdString(
                fmt::format("group{}{}", group.nodeId, group.node ? "" : "(unlinked)"));
        }
    }
    return parts.join(QLatin1Char(' ')).toStdString();
}

} // namespace scenetest
