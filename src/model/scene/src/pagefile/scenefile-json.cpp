/*
 * Turns a scene into one indented JSON document and writes it to a device in a single call. Small
 * builders each turn one record into a JSON object, and they share the helpers that spell ids,
 * timestamped registers and pairs. The writer at the end collects moves, nodes and items into one
 * array, in that order, and places it beside the author table, migration record, page statistics,
 * root text and scene information. The keys used here must match those the JSON reader looks up,
 * because the reader finds values by name.
 */
#include "scene/pagefile/scenefile.h"

#include "pagefile/scenefile-entries.h"

#include "pagefile/pagefile-items.h"
#include "pagefile/pagefile-sceneinfo.h"
#include "pagefile/pagefile-tree.h"
#include "scene/model/scene.h"
#include "scene/pagefile/pagefile-stats.h"
#include "scene/serialization/itemdispatch.h"
#include "scene/serialization/json-field-names.h"
#include "scene/serialization/json-sink.h"
#include "serialization/root-text-codec.h"
#include "serialization/scenefile-log.h"

#include "crdt/uuidindexmap.h"

#include "shared/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <type_traits>
#include <vector>

// The JSON form holds what the blocks hold, keyed by the payloads' field names, with ids as
// stored: no conversion is applied, so it reads against the page's own author table. It
// has no form for the image table, for trailing bytes or for kept raw blocks.

namespace {

// The reader parses this text back with crdt::Id::fromString, so the spelling of an id here must
// stay one which that function accepts.
QString jsonIdText(crdt::Id id)
{
    return QString::fromLatin1(id.toString());
}

QJsonObject jsonRegister(crdt::Id timestamp, const QJsonValue &value)
{
    return QJsonObject {{QStringLiteral("timestamp"), jsonIdText(timestamp)},
                        {QStringLiteral("value"), value}};
}

// Ids become text and booleans become 1 or 0, so a visible flag reads {"timestamp": ..., "value":
// 1} and not true. Any other T must convert to QJsonValue by itself, or the last branch does not
// compile.
template<typename T>
QJsonObject jsonRegister(const crdt::LwwRegister<T> &reg)
{
    if constexpr (std::is_same_v<T, crdt::Id>)
        return jsonRegister(reg.timestamp, jsonIdText(reg.value));
    else if constexpr (std::is_same_v<T, bool>)
        return jsonRegister(reg.timestamp, reg.value ? 1 : 0);
    else
        return jsonRegister(reg.timestamp, reg.value);
}

QJsonObject jsonPair(const QJsonValue &first, const QJsonValue &second)
{
    return QJsonObject {{QStringLiteral("first"), first}, {QStringLiteral("second"), second}};
}

// The block's name is the object's key. The reader takes the first key of an element as that name,
// and QJsonObject keeps its keys sorted, so a block name must sort before "minVersion" and
// "version", which items add beside it.
QJsonObject jsonElement(BlockTag tag, const QJsonObject &content)
{
    return QJsonObject {{blockTagName(blockTagValue(tag)), content}};
}

// An author with index 1 becomes {"first": its uuid, "second": 1}. The ids elsewhere in the
// document carry these indices, and the reader builds its author remapping from this table before
// it reads them.
QJsonArray jsonAuthorTable(const crdt::UuidIndexMap &authors)
{
    QJsonArray table;
    for (const crdt::UuidIndexMap::Entry &entry : authors.entries())
        table.append(jsonPair(QString::fromLatin1(entry.first.toString()), int(entry.second)));
    return table;
}

QJsonObject jsonMigrationInfo(const MigrationInfo &info)
{
    // The legacy flag has no name of its own: it is keyed by its field number.
    return QJsonObject {{QStringLiteral("migrationId"), jsonIdText(info.migrationId)},
                        {QStringLiteral("device"), int(info.device)},
                        {QStringLiteral("3"), int(info.migratedLegacy)}};
}

// The paper size appears three times, derived from the one register: rounded as "paperSize",
// unrounded as "paperSizeF", and with its timestamp as "lwwPaperSizeF". A change to one form has
// to keep the other two in step.
QJsonObject jsonSceneInfo(const SceneInfo &info)
{
    const QSizeF paper = info.lwwPaperSizeF.value;
    const QRectF rect = info.extendedContentRect.value;
    const QJsonObject rectValue {{QStringLiteral("x"), rect.x()},
                                 {QStringLiteral("y"), rect.y()},
                                 {QStringLiteral("w"), rect.width()},
                                 {QStringLiteral("h"), rect.height()}};
    const QJsonObject paperValue = jsonPair(paper.width(), paper.height());
    return QJsonObject {
        {QStringLiteral("currentLayer"), jsonRegister(info.currentLayer)},
        {QStringLiteral("backgroundVisible"), jsonRegister(info.backgroundVisible)},
        {QStringLiteral("rootDocumentVisible"), jsonRegister(info.rootDocumentVisible)},
        {QStringLiteral("paperSize"),
         jsonPair(scenefile::detail::sceneInfoRoundedDimension(paper.width()),
                  scenefile::detail::sceneInfoRoundedDimension(paper.height()))},
        {QStringLiteral("extendedContentRect"),
         jsonRegister(info.extendedContentRect.timestamp, rectValue)},
        {QStringLiteral("paperSizeF"), paperValue},
        {QStringLiteral("lwwPaperSizeF"), jsonRegister(info.lwwPaperSizeF.timestamp, paperValue)},
        {QStringLiteral("preferredLayout"), jsonRegister(info.preferredLayout)},
    };
}

// The reader takes only "parent" from the update; "value" is an empty object that holds the
// field's place.
QJsonObject jsonTreeMove(const crdt::Tree::Move &move)
{
    const QJsonObject update {{QStringLiteral("parent"), jsonIdText(move.update.parent)},
                              {QStringLiteral("value"), QJsonObject()}};
    return QJsonObject {{QStringLiteral("id"), jsonIdText(move.id)},
                        {QStringLiteral("node"), jsonIdText(move.node)},
                        {QStringLiteral("item"), move.item ? 1 : 0},
                        {QStringLiteral("update"), update}};
}

QJsonObject jsonTreeNode(const SceneTreeNode &node)
{
    QJsonObject object {{QStringLiteral("id"), jsonIdText(node.id)},
                        {QStringLiteral("name"), jsonRegister(node.name)},
                        {QStringLiteral("node"), jsonRegister(node.visible)}};
    // The anchorId timestamp decides for the four anchor fields together: with a counter of 0 none
    // of them is written, even if another of them has been set.
    if (node.anchorId.timestamp.counter() != 0) {
        object.insert(QStringLiteral("anchorId"), jsonRegister(node.anchorId));
        object.insert(QStringLiteral("anchorMode"), jsonRegister(node.anchorMode));
        object.insert(QStringLiteral("anchorThreshold"), jsonRegister(node.anchorThreshold));
        object.insert(QStringLiteral("AnchorInitialOriginX"),
                      jsonRegister(node.AnchorInitialOriginX));
    }
    return object;
}

// The tag must be the one that belongs to the entry, since it becomes the element's key and the
// reader chooses the kind of item to build from it.
QJsonObject jsonItemEntry(std::uint8_t tag, const scenefile::ItemEntry &entry, crdt::Id parent)
{
    QJsonObject content {
        {QStringLiteral("parentId"), jsonIdText(parent)},
        {QStringLiteral("id"), jsonIdText(entry.id)},
        {QStringLiteral("left"), jsonIdText(entry.left)},
        {QStringLiteral("right"), jsonIdText(entry.right)},
        {QStringLiteral("deletedLength"), static_cast<std::int32_t>(entry.deletedLength)}};
    // A deleted entry keeps its place and neighbours but not its content: with a deletedLength of
    // 3 there is no "value" key, even when the entry still has a value object.
    if (entry.deletedLength == 0 && entry.value) {
        serialization::JsonWriter value;
        serialization::writeSceneItemJson(value, *entry.value);
        content.insert(QStringLiteral("value"), value.object());
    }
    QJsonObject element {{blockTagName(tag), content}};
    // The versions depend on the value object alone, so a deleted entry that still has one gets
    // them too. The reader takes an absent version as 0.
    if (entry.value) {
        element.insert(QStringLiteral("version"), int(entry.value->version()));
        element.insert(QStringLiteral("minVersion"), int(entry.value->minVersion()));
    }
    return element;
}

} // namespace

// Returns false for an item without a block tag or for a short or failed write. The device is
// touched only in the last statement, so an item that cannot be expressed leaves it unwritten.
bool SceneFile::writeJsonSceneFile(QIODevice *device, const Scene *scene)
{
    QJsonArray array;
    for (const crdt::Tree::LogEntry &entry : scene->tree().moves().log())
        array.append(jsonElement(BlockTag::SceneTreeMove, jsonTreeMove(entry.move)));
    const std::vector<SceneTree::NodePtr> nodes = scene->tree().sortedNodes();
    for (const SceneTree::NodePtr &node : nodes)
        array.append(jsonElement(BlockTag::SceneTreeNode, jsonTreeNode(*node)));
    // A second pass over the nodes, so that each node element stands before any item that names it
    // as parent; the reader integrates the array from front to back.
    for (const SceneTree::NodePtr &node : nodes) {
        // The entries are pointers into the node's own sequence, which must not change while this
        // loop runs.
        for (const scenefile::ItemEntry *entry :
             scenefile::detail::sortedItemEntries(*node, scene->authors())) {
            const std::optional<std::uint8_t> tag = scenefile::itemBlockTag(*entry);
            if (!tag)
                return false;
            array.append(jsonItemEntry(*tag, *entry, node->id));
        }
    }

    // The order of these inserts does not show in the file, as QJsonObject sorts its keys. Only
    // the order within the array carries meaning.
    QJsonObject document;
    document.insert(blockTagName(blockTagValue(BlockTag::Uuid2Index)),
                    jsonAuthorTable(scene->authors()));
    document.insert(blockTagName(blockTagValue(BlockTag::MigrationInfo)),
                    jsonMigrationInfo(scene->migration()));
    serialization::JsonWriter stats;
    stats.setFieldNames(scenefile::fieldnames::pageStats);
    serialization::Codec<PageStats>::write(stats, scene->stats());
    document.insert(blockTagName(blockTagValue(BlockTag::PageStats)), stats.object());
    // A scene without root text leaves the key out, and the reader then integrates none.
    if (const std::shared_ptr<SceneTextItem> &text = scene->rootText()) {
        serialization::JsonWriter root;
        root.setFieldNames(serialization::fieldnames::rootTextBlock);
        serialization::writeRootText(root, *text);
        document.insert(blockTagName(blockTagValue(BlockTag::RootText)), root.object());
    }
    document.insert(blockTagName(blockTagValue(BlockTag::SceneInfo)), jsonSceneInfo(scene->info()));
    document.insert(blockTagName(blockTagValue(BlockTag::Array)), array);

    const QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Indented);
    LOG_INFO(lcSceneFile, "Store Scene in Json file of {} bytes", text.size());
    // QIODevice::write gives -1 on an error and may take fewer bytes than offered; both differ
    // from the size and count as failure.
    return device->write(text) == text.size();
}
