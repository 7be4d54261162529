#include "scene/pagefile/scenefile.h"

#include "pagefile/pagefile-items.h"
#include "pagefile/pagefile-tree.h"
#include "pagefile/sceneintegrator.h"
#include "scene/model/scene.h"
#include "scene/model/scenetreenode.h"
#include "scene/pagefile/blockheader.h"
#include "scene/pagefile/pagefile-authors.h"
#include "scene/serialization/itemdispatch.h"
#include "scene/serialization/json-field-names.h"
#include "scene/serialization/json-source.h"
#include "scene/serialization/migrationinfo-codec.h"
#include "scene/text/scenetextitem.h"
#include "serialization/root-text-codec.h"
#include "serialization/scenefile-log.h"

#include "crdt/uuid.h"
#include "crdt/uuidindexmap.h"

#include "shared/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Reads back what the JSON mirror holds of the tree and its items, the author table, the
// migration record and the root text. Every reader made here shares one conversions
// registry, so that the author remapping installed from the table reaches every id read
// after it, nested ones included. The page statistics, the scene information and the kept
// blocks are not read; images and tombstones are refused where they come.

namespace {

using serialization::JsonReader;

namespace jsonnames {
constexpr const char *treeMove[] = {"skip", "id", "node", "item", "update", "vinto"};
constexpr const char *moveUpdate[] = {"skip", "parent", "value"};
constexpr const char *treeNode[] = {"skip",
                                    "id",
                                    "name",
                                    "node",
                                    "obs1",
                                    "obs2",
                                    "obs3",
                                    "anchorId",
                                    "anchorMode",
                                    "anchorThreshold",
                                    "AnchorInitialOriginX"};
constexpr const char *itemEntry[]
    = {"skip", "parentId", "id", "left", "right", "deletedLength", "value"};
} // namespace jsonnames

constexpr int jsonItemValueIndex = 6;

// The tag whose name key is, or nothing.
std::optional<std::uint8_t> jsonElementTag(const QString &key)
{
    const std::span<const char *const> names = blockTagNames();
    for (std::size_t tag = 0; tag < names.size(); ++tag) {
        if (key == QLatin1String(names[tag]))
            return static_cast<std::uint8_t>(tag);
    }
    return std::nullopt;
}

// The kinds of element this reader decodes into the scene.
bool isReadElement(std::uint8_t tag)
{
    switch (static_cast<BlockTag>(tag)) {
    case BlockTag::SceneTreeMove:
    case BlockTag::SceneTreeNode:
    case BlockTag::CrdtGlyphItem:
    case BlockTag::CrdtGroupItem:
    case BlockTag::CrdtLineItem:
        return true;
    default:
        return false;
    }
}

// "version" and "minVersion" are looked up by name alone; 0 when absent, low 8 bits kept.
std::uint8_t jsonElementByte(const QJsonObject &element, const char *key)
{
    return static_cast<std::uint8_t>(element.value(QLatin1String(key)).toInt() & 0xff);
}

std::vector<crdt::UuidIndexMap::Entry> jsonAuthorEntries(const QJsonArray &table)
{
    std::vector<crdt::UuidIndexMap::Entry> entries;
    for (const QJsonValue &value : table) {
        const QJsonObject pair = value.toObject();
        entries.emplace_back(
            crdt::Uuid::fromString(pair.value(QStringLiteral("first")).toString().toLatin1()),
            static_cast<std::uint16_t>(pair.value(QStringLiteral("second")).toInt()));
    }
    return entries;
}

void readJsonMigrationInfo(JsonReader &reader, MigrationInfo &info)
{
    // The legacy byte is a flag here: any number but 0 reads as 1.
    bool legacy = info.migratedLegacy != 0;
    reader.getField(1, info.migrationId).getField(2, info.device).getField(3, legacy);
    info.migratedLegacy = legacy ? 1 : 0;
}

scenefile::SceneTreeMove readJsonTreeMove(JsonReader &reader, std::uint8_t version,
                                          std::uint8_t minVersion)
{
    scenefile::SceneTreeMove move;
    move.item = false;
    move.update.version = version;
    move.update.minVersion = minVersion;
    reader.getField(1, move.id).getField(2, move.node).getField(3, move.item);
    reader.getObject(4, jsonnames::moveUpdate,
                     [&](JsonReader &update) { update.getField(1, move.update.parent); });
    return move;
}

// The node is bound to the scene's authors and to no tree, as the binary reader makes it.
// The obsolete anchor fields are never written to the mirror and are not looked for.
std::shared_ptr<SceneTreeNode> readJsonTreeNode(JsonReader &reader,
                                                const crdt::UuidIndexMap &authors,
                                                std::uint8_t version, std::uint8_t minVersion)
{
    auto node = std::make_shared<SceneTreeNode>(authors, crdt::Id(), nullptr);
    node->version = version;
    node->minVersion = minVersion;
    reader.getField(1, node->id).getField(2, node->name).getField(3, node->visible);
    reader.getField(7, node->anchorId)
        .getField(8, node->anchorMode)
        .getField(9, node->anchorThreshold)
        .getField(10, node->AnchorInitialOriginX);
    return node;
}

scenefile::ItemBlock readJsonItemEntry(JsonReader &reader, const QJsonObject &content,
                                       std::uint8_t tag, std::uint8_t version,
                                       std::uint8_t minVersion)
{
    scenefile::ItemBlock block;
    scenefile::ItemEntry &item = block.item;
    const SceneItemPtr holder = scenefile::makeItemHolder(tag);
    holder->fileVersion = version;
    holder->fileMinVersion = minVersion;
    item.value = holder;
    // The parent is looked up by its name alone; its id passes through the conversion like
    // every other, so that it names the node as the scene numbers it.
    const crdt::Id parent
        = crdt::Id::fromString(content.value(QStringLiteral("parentId")).toString().toUtf8());
    block.parentId = reader.conversions()->convert(parent);
    reader.getField(2, item.id)
        .getField(3, item.left)
        .getField(4, item.right)
        .getField(5, item.deletedLength);
    reader.getObject(jsonItemValueIndex, {},
                     [&](JsonReader &value) { serialization::readSceneItemJson(value, *holder); });
    return block;
}

class JsonSceneReader
{
public:
    JsonSceneReader(Scene *scene, const QJsonObject &document)
        : m_scene(scene), m_integrator(scene), m_top(document)
    {
        serialization::Conversions::create(m_conversions);
        m_top.setFieldNames(blockTagNames());
        m_top.setConversions(m_conversions);
    }

    bool read()
    {
        if (!readAuthors())
            return fail("Failed to take in the authors");
        MigrationInfo info(&m_scene->authors());
        m_top.getObject(blockTagValue(BlockTag::MigrationInfo),
                        serialization::fieldnames::migrationInfo,
                        [&](JsonReader &reader) { readJsonMigrationInfo(reader, info); });
        m_integrator.integrateMigrationInfo(info);
        if (!readRootText())
            return fail("Failed to integrate a rootText");
        const std::optional<QJsonValue> array = m_top.getValue(blockTagValue(BlockTag::Array));
        if (!array)
            return true;
        const QJsonArray elements = array->toArray();
        for (qsizetype position = 0; position < elements.size(); ++position) {
            if (!readElement(elements.at(position).toObject(), position))
                return false;
        }
        return true;
    }

private:
    JsonReader reader(const QJsonObject &object, serialization::FieldNames names) const
    {
        JsonReader made(object);
        made.setFieldNames(names);
        made.setConversions(m_conversions);
        return made;
    }

    // Without a table the ids are taken as they stand: an empty one would send every author
    // to the nil author.
    bool readAuthors()
    {
        const std::optional<QJsonValue> table = m_top.getValue(blockTagValue(BlockTag::Uuid2Index));
        if (!table)
            return true;
        const crdt::UuidIndexMap fileAuthors
            = crdt::UuidIndexMap::fromEntries(jsonAuthorEntries(table->toArray()));
        return scenefile::installAuthorConversion(*m_conversions, m_scene->authors(), fileAuthors)
            .has_value();
    }

    bool readRootText()
    {
        std::shared_ptr<SceneTextItem> text;
        m_top.getObject(blockTagValue(BlockTag::RootText), serialization::fieldnames::rootTextBlock,
                        [&](JsonReader &reader) {
                            text = std::make_shared<SceneTextItem>(m_scene->authors(), nullptr);
                            serialization::readRootText(reader, *text, 0);
                        });
        return !text || m_integrator.integrateRootText(text);
    }

    // False ends the read.
    bool readElement(const QJsonObject &element, qsizetype position)
    {
        const QString key = element.isEmpty() ? QString() : element.begin().key();
        const std::optional<std::uint8_t> tag = jsonElementTag(key);
        if (!tag) {
            LOG_WARNING(lcSceneFile, "Unexpected key ({}) at position {}", key, position);
            return true;
        }
        const std::uint8_t version = jsonElementByte(element, "version");
        const std::uint8_t minVersion = jsonElementByte(element, "minVersion");
        // The versions go on into the page file: an element the binary reader would refuse
        // must not get there by way of the mirror. (Every kind read here has a payload
        // version, so none of them is ever one to keep raw.)
        const std::uint8_t supported = supportedBlockVersion(*tag);
        if (isReadElement(*tag)
            && blockDisposition(supported, version, minVersion) != BlockDisposition::Decodable)
            return fail(FORMAT_TEXT("Lines file is created with a higher version than supported "
                                    "({} < {}) for tag {} at array position {}",
                                    supported, minVersion, *tag, position));
        const QJsonObject content = element.value(key).toObject();
        switch (static_cast<BlockTag>(*tag)) {
        case BlockTag::SceneTreeMove: {
            JsonReader source = reader(content, jsonnames::treeMove);
            if (!m_integrator.integrateTreeMove(readJsonTreeMove(source, version, minVersion)))
                return fail(FORMAT_TEXT("Failed to integrate a SceneTree move at array position {}",
                                        position));
            return true;
        }
        case BlockTag::SceneTreeNode: {
            JsonReader source = reader(content, jsonnames::treeNode);
            const std::shared_ptr<SceneTreeNode> node
                = readJsonTreeNode(source, m_scene->authors(), version, minVersion);
            if (!m_integrator.integrateTreeNode(node))
                return fail(FORMAT_TEXT("Failed to integrate a SceneTree node at array position {}",
                                        position));
            return true;
        }
        case BlockTag::CrdtGlyphItem:
        case BlockTag::CrdtGroupItem:
        case BlockTag::CrdtLineItem: {
            JsonReader source = reader(content, jsonnames::itemEntry);
            const scenefile::ItemBlock block
                = readJsonItemEntry(source, content, *tag, version, minVersion);
            if (!m_integrator.integrateItem(block.item, block.parentId))
                return fail(FORMAT_TEXT("Failed to integrate a SceneItem ({}) at array position {}",
                                        key, position));
            return true;
        }
        case BlockTag::CrdtTombstoneItem:
            return fail(FORMAT_TEXT("Unknown SceneItem at array position {}", position));
        default:
            return fail(FORMAT_TEXT("Unexpected key {} in array", key));
        }
    }

    // What was integrated before stays, without the clean-up that assumes a whole read.
    bool fail(const std::string &message)
    {
        m_integrator.markFailed();
        LOG_WARNING(lcSceneFile, "{}", message);
        return false;
    }

    Scene *m_scene;
    SceneIntegrator m_integrator;
    JsonReader m_top;
    std::shared_ptr<serialization::Conversions> m_conversions;
};

} // namespace

bool SceneFile::readJsonSceneFile(QIODevice *device, Scene *scene)
{
    // A text that is not a JSON object would otherwise read as a document without any
    // value, and an empty migration record would still be merged into the scene.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(device->readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        LOG_WARNING(lcSceneFile, "Unable to parse the Json scene file: {}",
                    error.error != QJsonParseError::NoError ? error.errorString()
                                                            : QStringLiteral("not an object"));
        return false;
    }
    JsonSceneReader reader(scene, document.object());
    return reader.read();
}
