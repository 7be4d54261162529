/*
 * Writes a scene to a device as a run of tagged blocks, each a header followed by its payload. The
 * order is fixed: author table, conversion, page statistics, scene info, image table, tree moves,
 * root text, nodes, items and finally the scene's raw blocks. One SceneFileBlockWriter serves the
 * whole run with a single payload buffer. The first block that fails ends the run with false, and
 * the blocks before it have already gone to the device. A JSON copy can be written next to the
 * page beforehand; failing to open or commit it does not fail the page.
 */
#include "scene/scenefile.h"

#include "pagefile/scenefile-entries.h"
#include "pagefile/scenefile-quote.h"

#include "pagefile/scenefile-log.h"
#include "scene/imagepruning.h"
#include "scene/pagefile-authors.h"
#include "scene/pagefile-conversion.h"
#include "scene/pagefile-imagetable.h"
#include "scene/pagefile-items.h"
#include "scene/pagefile-roottext.h"
#include "scene/pagefile-sceneinfo.h"
#include "scene/pagefile-tree.h"
#include "scene/pagestats.h"
#include "scene/scene.h"

#include "crdt/uuidindexmap.h"

#include "shared/log.h"

#include <QSaveFile>

#include <exception>
#include <memory>
#include <vector>

namespace {

using serialization::BinaryState;
using serialization::DeviceWriter;
using serialization::MemoryWriter;

// The one payload buffer of a write. Every block is built here whole before its header goes
// to the device, so the header carries the exact length without seeking back.
class SceneFileBlockWriter
{
public:
    // The device is only referenced and must outlive the writer. Until grow is called, capacity is
    // the largest payload a block can have.
    SceneFileBlockWriter(DeviceWriter &device, std::uint32_t capacity)
        : m_device(device),
          m_storage(std::make_unique<char[]>(capacity)),
          m_buffer(m_storage.get(), capacity)
    { }

    MemoryWriter &buffer() { return m_buffer; }
    std::uint32_t capacity() const { return m_buffer.capacity(); }

    // Exactly size bytes, zeroed, for a payload measured beforehand.
    void grow(std::uint32_t size)
    {
        // The old contents are dropped, so this may only be called between blocks. The buffer
        // still points at the storage just freed until setData gives it the new one.
        m_storage = std::make_unique<char[]>(size);
        m_buffer.setData(m_storage.get(), size);
        // The write method looks at the overflow level after each payload, so the new storage has
        // to start without one.
        m_buffer.clearOverflow();
    }

    // Builds one payload with payload(buffer) and writes the block. A payload that did not
    // fit the buffer lost bytes: its block is not written and the write fails.
    template<typename F>
    bool write(std::uint8_t tag, std::uint8_t version, std::uint8_t minVersion, F &&payload)
    {
        // Each payload starts at offset 0 and overwrites the one before, which is why the position
        // afterwards is the payload's length.
        m_buffer.seek(0);
        payload(m_buffer);
        // Checked before the header is written, so that a payload that did not fit leaves no
        // partial block on the device.
        if (m_buffer.level() >= BinaryState::levelOverflow) {
            LOG_WARNING(lcSceneFile, "Failed to write block {} in {} bytes:\n{}", blockTagName(tag),
                        m_buffer.capacity(), m_buffer.errorText());
            return false;
        }
        const std::uint32_t length = m_buffer.position();
        SceneFile::writeBlockHeader(BlockHeader(tag, version, minVersion, 0, length), m_device);
        // An empty payload still makes a block, consisting of its header alone.
        if (length != 0)
            m_device.puts(m_storage.get(), length);
        return true;
    }

private:
    DeviceWriter &m_device;
    // Declared before m_buffer because members are initialized in this order and the buffer takes
    // the storage's address.
    std::unique_ptr<char[]> m_storage;
    MemoryWriter m_buffer;
};

// The root text is measured before it is written, since it may need more room than the other
// blocks. With a capacity of 1000 and a limit of 5000, a text of 3000 bytes enlarges the buffer to
// 3000, while one of 6000 is refused before any of its bytes are written.
bool writeSceneFileRootText(SceneFileBlockWriter &blocks, const SceneTextItem &text,
                            std::uint32_t rootTextLimit)
{
    const std::uint32_t size = scenefile::rootTextPayloadSize(text);
    if (size > rootTextLimit) {
        LOG_WARNING(lcSceneFile,
                    "Failed to write root document in {} bytes (maximum allowed {} "
                    "bytes)",
                    size, rootTextLimit);
        return false;
    }
    // The buffer is never made smaller again, so the node and item blocks that follow use the
    // larger one.
    if (size > blocks.capacity())
        blocks.grow(size);
    const bool written
        = blocks.write(blockTagValue(BlockTag::RootText), scenefile::rootTextBlockVersion(text),
                       scenefile::rootTextBlockMinVersion(text), [&](MemoryWriter &buffer) {
                           scenefile::writeRootTextPayload(buffer, text);
                       });
    if (!written)
        LOG_WARNING(lcSceneFile, "Failed to write root document in {} bytes", blocks.capacity());
    return written;
}

bool writeSceneFileBlocks(DeviceWriter &device, const Scene &scene, std::uint32_t capacity,
                          std::uint32_t rootTextLimit)
{
    SceneFileBlockWriter blocks(device, capacity);

    if (!blocks.write(blockTagValue(BlockTag::Uuid2Index), scenefile::authorTableBlockVersion,
                      scenefile::authorTableBlockMinVersion, [&](MemoryWriter &buffer) {
                          scenefile::writeAuthorTablePayload(buffer, scene.authors());
                      }))
        return false;
    if (!blocks.write(blockTagValue(BlockTag::Conversion), scenefile::conversionBlockVersion,
                      scenefile::conversionBlockMinVersion, [&](MemoryWriter &buffer) {
                          scenefile::writeConversionPayload(buffer, scene.migration());
                      }))
        return false;
    if (!blocks.write(blockTagValue(BlockTag::PageStats), scenefile::pageStatsBlockVersion,
                      scenefile::pageStatsBlockMinVersion, [&](MemoryWriter &buffer) {
                          scenefile::writePageStatsPayload(buffer, scene.stats());
                      }))
        return false;
    if (!blocks.write(blockTagValue(BlockTag::SceneInfo), scenefile::sceneInfoBlockVersion,
                      scenefile::sceneInfoBlockMinVersion, [&](MemoryWriter &buffer) {
                          scenefile::writeSceneInfoPayload(buffer, scene.info());
                      }))
        return false;

    // Only descriptions that something still shows are stored; the scene keeps its whole
    // table so that an undo finds the description again.
    if (std::optional<scene::ImageDescMap> table = scene.resourceManager().snapshot()) {
        // Pruning edits only this local snapshot. A scene that gives no snapshot gets no image
        // table block, whereas a table left empty by the pruning is still written.
        scene::utils::pruneImageTable(scene, &*table);
        if (!blocks.write(
                blockTagValue(BlockTag::SceneImagesTable), scenefile::imageTableBlockVersion,
                scenefile::imageTableBlockMinVersion,
                [&](MemoryWriter &buffer) { scenefile::writeImageTablePayload(buffer, *table); }))
            return false;
    }

    // The move log is written in its own order with one block per move, ahead of the nodes and
    // items.
    for (const crdt::Tree::LogEntry &entry : scene.tree().moves().log()) {
        const scenefile::SceneTreeMove &move = entry.move;
        if (!blocks.write(
                blockTagValue(BlockTag::SceneTreeMove), scenefile::treeMoveBlockVersion(move),
                scenefile::treeMoveBlockMinVersion(move),
                [&](MemoryWriter &buffer) { scenefile::writeTreeMovePayload(buffer, move); }))
            return false;
    }

    if (const std::shared_ptr<SceneTextItem> &text = scene.rootText()) {
        if (!writeSceneFileRootText(blocks, *text, rootTextLimit))
            return false;
    }

    // Held in one list so that both loops below walk the nodes in the same order. All nodes are
    // written before the first item, so a reader going from front to back has met an item's node
    // before the item.
    const std::vector<SceneTree::NodePtr> nodes = scene.tree().sortedNodes();
    for (const SceneTree::NodePtr &node : nodes) {
        if (!blocks.write(
                blockTagValue(BlockTag::SceneTreeNode), scenefile::treeNodeBlockVersion(*node),
                scenefile::treeNodeBlockMinVersion(*node),
                [&](MemoryWriter &buffer) { scenefile::writeTreeNodePayload(buffer, *node); }))
            return false;
    }

    for (const SceneTree::NodePtr &node : nodes) {
        for (const scenefile::ItemEntry *entry :
             scenefile::detail::sortedItemEntries(*node, scene.authors())) {
            // An entry without a block tag fails the whole write rather than giving a page that
            // lacks the item.
            const std::optional<std::uint8_t> tag = scenefile::itemBlockTag(*entry);
            if (!tag)
                return false;
            if (!blocks.write(*tag, scenefile::itemBlockVersion(*entry),
                              scenefile::itemBlockMinVersion(*entry), [&](MemoryWriter &buffer) {
                                  // The blocks are flat, so each item carries the id of the node
                                  // it belongs to.
                                  scenefile::writeItemPayload(buffer, *entry, node->id);
                              }))
                return false;
        }
    }

    // Raw blocks go out byte for byte without a new header, so each must already hold its own.
    // They bypass the buffer, and its capacity does not limit them.
    for (const QByteArray &raw : scene.rawBlocks()) {
        if (!raw.isEmpty())
            device.puts(raw.constData(), static_cast<std::uint32_t>(raw.size()));
    }
    return true;
}

void writeSceneFileJsonCopy(const QString &pagePath, const Scene &scene)
{
    const QString path = pagePath + QStringLiteral(".json");
    // QSaveFile replaces the file at path only on commit, which is reached only after the JSON was
    // written in full. A failed attempt therefore leaves an earlier copy in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (SceneFile::writeJsonSceneFile(&file, &scene) && file.commit())
        LOG_INFO(lcSceneFile, "Scene written to: {}", scenefile::detail::quotedFileName(path));
}

} // namespace

bool SceneFile::isSceneFileV6DebugEnabled()
{
    // Read once per process, so a later change of the variable has no effect. Only its presence
    // counts: a value of 0 also turns the copy on.
    static const bool enabled = qEnvironmentVariableIsSet("SCENE_FILE_V6_DEBUG");
    return enabled;
}

bool SceneFile::writeV6(const FileHandle &handle, const Scene *scene, std::uint32_t bufferCapacity,
                        std::uint32_t rootTextLimit)
{
    return writeV6Blocks(handle, scene, bufferCapacity, rootTextLimit, isSceneFileV6DebugEnabled());
}

// Both scene and the handle's device must be valid, as they are used without a check. The device
// stays owned by the handle.
bool SceneFile::writeV6Blocks(const FileHandle &handle, const Scene *scene,
                              std::uint32_t bufferCapacity, std::uint32_t rootTextLimit,
                              bool jsonCopy)
{
    if (jsonCopy)
        writeSceneFileJsonCopy(handle.fileName, *scene);
    // Standard exceptions thrown while writing blocks are logged and turned into false, so the
    // caller sees them as it sees a block that did not fit.
    try {
        DeviceWriter device(handle.device.get());
        if (!writeSceneFileBlocks(device, *scene, bufferCapacity, rootTextLimit))
            return false;
    } catch (const std::exception &error) {
        LOG_WARNING(lcSceneFile, "Writing file {} error:\n{}",
                    scenefile::detail::quotedFileName(handle.fileName), error.what());
        return false;
    }
    LOG_INFO(lcSceneFile, "Scene written to: {}",
             scenefile::detail::quotedFileName(handle.fileName));
    return true;
}
