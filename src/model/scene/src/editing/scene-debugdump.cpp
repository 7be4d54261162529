/*
 * Writes a readable picture of a scene to the debug log, one line at a time. dump prints the
 * general state, the root text, and then the node tree twice: first the bare structure, then with
 * the items. dumpNode, dumpItem and dumpGroupItem call one another, so a group's content appears
 * nested under it. Flags choose the optional parts and are handed down unchanged through the
 * recursion.
 */
#include "scene/editing/scene-debugdump.h"

#include "items/scene-debugtext.h"
#include "scene/actions/sceneactionstack.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/model/scene.h"
#include "scene/model/scenegroupitem.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "scene/text/scenetextitem.h"
#include "serialization/scenefile-log.h"

#include "shared/log.h"

#include <QByteArray>
#include <QDebug>

#include <limits>
#include <string>

namespace scene::debug {

namespace {

// Debug-stream pieces with no blanks between them; quoting stays as in the spaced form.
template<typename... Args>
QString packedDebugText(const Args &...args)
{
    QString text;
    {
        // C strings print bare while QString and QByteArray print in quotes, so callers pass
        // c_str(), constData() or qPrintable() for text that must not be quoted. The stream ends
        // with the inner block, before the text is returned.
        QDebug stream(&text);
        stream.nospace();
        (stream << ... << args);
    }
    return text;
}

void writeDumpLine(const QString &line)
{
    // The line goes in as an argument, not as the format, so braces in a node name stay plain
    // text.
    LOG_DEBUG(lcSceneFileDefault, "{}", line);
}

// The first piece of a line at depth: two blanks per level, unquoted.
std::string dumpIndent(int depth)
{
    // A negative depth counts as 0; cast to size_t it would ask for an enormous string.
    return std::string(static_cast<std::size_t>(depth > 0 ? 2 * depth : 0), ' ');
}

const char *yesNo(bool value)
{
    return value ? "yes" : "no";
}

QString anchorModeName(std::int32_t mode)
{
    // The value is a plain integer, so numbers outside 0 to 2 need an answer too.
    switch (mode) {
    case 0:
        return QStringLiteral("none");
    case 1:
        return QStringLiteral("bidirectional");
    case 2:
        return QStringLiteral("vertical");
    default:
        return QStringLiteral("n/a");
    }
}

// A tombstone covers deletedLength ids from its first; the last is written as 0 when it
// would not fit the 48 counter bits.
QByteArray recordLastId(const SceneTreeNode::ItemRun &record)
{
    // With a length of 0 or 1 the first and the last id coincide.
    if (record.deletedLength < 2)
        return record.id.toString();
    // A record of length 5 whose first counter is 10 ends at 14.
    const crdt::Id last = record.id + (std::uint64_t(record.deletedLength) - 1);
    return last.isNull() ? QByteArray("0") : last.toString();
}

void dumpTextItem(const SceneTextItem &text, const std::string &indent, unsigned int flags)
{
    const QTextDocument *document = text.layoutDocument();
    const QPointF origin = text.textOrigin();
    writeDumpLine(packedDebugText(
        indent.c_str(), " - doc(", text.id, "): position=(", origin.x(), ", ", origin.y(), ")",
        ", width=", text.textWidth(), ", blocks=", document->blockCount(),
        ", lines=", document->lineCount(), ", length=", document->characterCount()));
    // The typed text stays out of every log; its size is what a dump can show.
    if (flags & DumpText)
        writeDumpLine(sceneDebugText(indent.c_str(), "  - text:", "<withheld,",
                                     text.crdtDocument().plainText().size(), "characters>"));
    // The flag that prints a node's item records also lists the sequence of the text's own CRDT
    // document.
    if (flags & DumpRecords)
        dumpSequence(text.crdtDocument().sequence());
}

void dumpLineItem(const SceneLineItem &item, const std::string &indent)
{
    // A counter of 0 means there is no source id to show.
    QString source = item.moveId.counter() == 0 ? QStringLiteral("(none)")
                                                : QString::fromLatin1(item.moveId.toString());
    writeDumpLine(packedDebugText(indent.c_str(), " - line(", item.id, ") ",
                                  item.line.boundingRect(), " tool=", item.line.tool(),
                                  " color=", item.line.color, " #points=", item.line.points.size(),
                                  " sourceId=", qPrintable(source)));
}

void dumpGroupItem(const SceneGroupItem &group, int depth, unsigned int flags)
{
    const std::string indent = dumpIndent(depth);
    // A group may have no node attached; there is then no content to descend into.
    if (!group.node) {
        writeDumpLine(packedDebugText(indent.c_str(), " - group(", group.id, "):", "*inactive*"));
        return;
    }
    const SceneTreeNode &node = *group.node;
    writeDumpLine(packedDebugText(
        indent.c_str(), " - group(", group.id, "):", " anchorId=", node.anchorId.value,
        " origin=", node.origin(), " items=", node.items().size(), " bounds=", node.boundingRect(),
        " mode=", anchorModeName(node.anchorMode.value)));
    // A group at depth 1 prints its node at depth 2 and that node's items at depth 3.
    dumpNode(node, depth + 1, flags);
}

} // namespace

void dumpItem(const SceneItemPtr &item, int depth, unsigned int flags)
{
    const std::string indent = dumpIndent(depth);
    // Null is tolerated and printed like an item of unknown kind.
    if (!item) {
        writeDumpLine(sceneDebugText(indent.c_str(), "- other item.."));
        return;
    }
    // For groups, the type() test has to come before the static cast, which checks nothing itself.
    if (const auto *text = dynamic_cast<const SceneTextItem *>(item.get()))
        dumpTextItem(*text, indent, flags);
    else if (const SceneLineItem *line = asLineItem(item.get()))
        dumpLineItem(*line, indent);
    else if (item->type() == SceneItem::Group)
        dumpGroupItem(static_cast<const SceneGroupItem &>(*item), depth, flags);
    else
        writeDumpLine(sceneDebugText(indent.c_str(), "- other item.."));
}

void dumpNode(const SceneTreeNode &node, int depth, unsigned int flags)
{
    const std::string indent = dumpIndent(depth);
    writeDumpLine(sceneDebugText(indent.c_str(), "TreeNode {", node.name.value, " id:", node.id));
    for (const SceneTreeNode::ItemRun &record : node.sequence) {
        // Deleted runs need DumpDeleted to get past this test and DumpRecords to leave a line;
        // with DumpDeleted alone they print nothing.
        if (record.isDeleted() && !(flags & DumpDeleted))
            continue;
        if (flags & DumpRecords)
            writeDumpLine(packedDebugText(
                indent.c_str(), "  - crdt:", "Item(", record.id.toString().constData(), "-",
                recordLastId(record).constData(), ",L=", record.left, ",R=", record.right,
                ",D=", record.deletedLength, ")", ":"));
        // A deleted run stands for a range of ids, so only live records reach dumpItem.
        if ((flags & DumpItems) && !record.isDeleted())
            dumpItem(record.value, depth + 1, flags);
    }
    writeDumpLine(packedDebugText(indent.c_str(), " } ", node.name.value, " id:", node.id));
}

void dump(const Scene *scene, unsigned int flags)
{
    if (!scene)
        return;
    // A missing stack reads as no undo and no redo, and a missing participant as a default focus
    // id.
    const SceneActionStack *stack = scene->actionStack();
    const std::shared_ptr<SceneTextItem> &rootText = scene->rootText();
    writeDumpLine(QStringLiteral("Scene"));
    writeDumpLine(sceneDebugText(" - has undo:", yesNo(stack && stack->undoAvailable())));
    writeDumpLine(sceneDebugText(" - has redo:", yesNo(stack && stack->redoAvailable())));
    writeDumpLine(sceneDebugText(" - has text:", yesNo(rootText != nullptr)));
    const crdt::Id focused
        = scene->participant() ? scene->participant()->focusedItem() : crdt::Id();
    writeDumpLine(
        sceneDebugText(" - focus   :", focused, "@", rootText ? rootText->cursorIndex() : 0));

    if (flags & DumpDetails) {
        const crdt::UuidIndexMap &authors = scene->authors();
        const crdt::Id migration = scene->migration().migrationId;
        writeDumpLine(sceneDebugText(
            " - creator :", authors.uuidAt(migration.author()).toString().constData(),
            " ver: ", migration.counter()));
        writeDumpLine(sceneDebugText(" - from dev:", scene->migration().device));
        writeDumpLine(sceneDebugText(" - loads   :", scene->stats().loads));
        writeDumpLine(sceneDebugText(" - merges  :", scene->stats().merges));
        writeDumpLine(sceneDebugText(" - keyboard:", scene->stats().keyboardCount));
        writeDumpLine(sceneDebugText(" - authors :", authors.size()));
        // Author indices start at 1, so the last one equals size(). The counter is wider than the
        // 16-bit index: with 65535 authors a 16-bit counter would wrap to 0 and the loop would not
        // end.
        for (std::size_t i = 1; i <= authors.size(); ++i) {
            const auto index = static_cast<std::uint16_t>(i);
            writeDumpLine(sceneDebugText(
                "   - uuid: ", authors.uuidAt(index).toString().constData(), " idx: ", index));
        }
        const std::set<QString> resources = scene->referencedResources();
        writeDumpLine(sceneDebugText(" - referenced resources:", resources.size()));
        for (const QString &resource : resources)
            writeDumpLine(sceneDebugText("   - resource:", qPrintable(resource)));
    }

    if (rootText) {
        writeDumpLine(QStringLiteral("\n ***** Root document *****"));
        dumpItem(rootText, 0, flags);
    }
    writeDumpLine(QStringLiteral("\n ***** Layers *****"));
    const SceneTree &tree = scene->tree();
    const SceneTreeNode::NodePtr root = tree.rootNode();
    const crdt::Id currentLayerId = scene->info().currentLayer.value;
    writeDumpLine(sceneDebugText(" - current layer:", scene->layerIndexOf(currentLayerId)));
    writeDumpLine(sceneDebugText(" - background visible:", scene->backgroundVisible()));
    writeDumpLine(sceneDebugText(" - root document visible:", scene->rootDocumentVisible()));

    writeDumpLine(QStringLiteral("\n ***** SceneTreeNode structure *****"));
    // The callback returns Continue for each node and the depth limit is the largest 32-bit value,
    // so neither cuts the walk short. Hidden nodes are listed too, with their visible value.
    root->traverse(
        [](const SceneTreeNode::NodePtr &node, int depth) {
            writeDumpLine(sceneDebugText(dumpIndent(depth).c_str(),
                                         " - TreeNode:", node->name.value, " id:", node->id,
                                         "visible:", node->visible.value));
            return SceneTreeNode::TraverseReturn::Continue;
        },
        std::numeric_limits<std::uint32_t>::max());

    writeDumpLine(QStringLiteral("\n ***** Item structure *****"));
    dumpNode(*root, 0, flags);

    if (flags & DumpDeleted) {
        // The root was printed already and is passed over by id; of the rest, only nodes the tree
        // reports as detached are shown, one level in.
        for (const SceneTreeNode::NodePtr &node : tree.sortedNodes()) {
            if (node->id == root->id || !tree.isDetached(node->id))
                continue;
            writeDumpLine(QStringLiteral("\n - deleted node:"));
            dumpNode(*node, 1, flags);
        }
    }
}

} // namespace scene::debug
