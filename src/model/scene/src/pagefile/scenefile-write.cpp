#include "scene/pagefile/scenefile.h"

#include "pagefile/scenefile-entries.h"
#include "pagefile/scenefile-quote.h"

#include "model/imagepruning.h"
#include "pagefile/pagefile-imagetable.h"
#include "pagefile/pagefile-items.h"
#include "pagefile/pagefile-roottext.h"
#include "pagefile/pagefile-sceneinfo.h"
#include "pagefile/pagefile-tree.h"
#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/pagefile/pagefile-authors.h"
#include "scene/pagefile/pagefile-conversion.h"
#include "scene/pagefile/pagefile-stats.h"
#include "serialization/scenefile-log.h"

#include "crdt/uuidindexmap.h"
#include "filesystem/file-system.h"

#include "shared/log.h"

#include <QBuffer>

#include <cstring>
#include <exception>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using serialization::BinaryState;
using serialization::DeviceWriter;
using serialization::MemoryWriter;

// A buffer in memory that blocks may be built in directly: a plain QBuffer (a subclass may
// do its own writing) being appended to at its end. Anything else (a file, a position
// inside the data) gets the blocks through writes. Built in place, the blocks raise no
// bytesWritten signal; nothing that stores pages listens for it.
QBuffer *sceneFileAppendableBuffer(QIODevice *device)
{
    if (!device || typeid(*device) != typeid(QBuffer))
        return nullptr;
    auto *memory = static_cast<QBuffer *>(device);
    if (!memory->isWritable() || memory->pos() != memory->size())
        return nullptr;
    return memory;
}

// The one payload buffer of a write. Every block is built whole before its header goes in
// front of it, so the header carries the exact length without seeking back. Finished
// blocks gather behind each other and reach the device in large pieces: a device write per
// header and per payload cost more than building the blocks. A page written into memory
// is built where it ends up, in the QBuffer's own bytes: copying the blocks over from a
// buffer of their own was a third of the copying of such a write. The device receives the
// same bytes in the same order, and on a failure what was finished before it.
class SceneFileBlockWriter
{
public:
    SceneFileBlockWriter(DeviceWriter &device, std::uint32_t capacity)
        : m_device(device), m_memory(sceneFileAppendableBuffer(device.device()))
    {
        if (m_memory)
            m_base = m_memory->pos();
        allocate(capacity);
    }
    // After a failure, the blocks finished before it still go out, as they did one by one.
    ~SceneFileBlockWriter()
    {
        try {
            flush();
        } catch (const std::exception &) {
            // The write has failed already; this is what reached the device of it.
        }
    }

    SceneFileBlockWriter(const SceneFileBlockWriter &) = delete;
    SceneFileBlockWriter &operator=(const SceneFileBlockWriter &) = delete;

    MemoryWriter &buffer() { return m_buffer; }
    std::uint32_t capacity() const { return m_capacity; }
    bool buildsInMemory() const { return m_memory != nullptr; }

    // Room in the QBuffer for about bytes more of blocks, taken at once: growing it block by
    // block copied what it held again and again, a fifth of such a write. Too little only
    // lets it grow as before.
    void expect(std::size_t bytes)
    {
        if (!m_memory)
            return;
        QByteArray &held = m_memory->buffer();
        // The room behind the finished blocks is taken again for the next one; a reserve
        // would copy it.
        held.resize(qsizetype(m_base + m_used));
        held.reserve(qsizetype(m_base + m_used + bytes + BlockHeader::fixedSize + m_capacity));
    }

    // Room for payloads of exactly size bytes, for a payload measured beforehand.
    void grow(std::uint32_t size)
    {
        flush();
        allocate(size);
    }

    // Builds one payload with payload(buffer) and adds the block. A payload that did not
    // fit the buffer lost bytes: its block is not written and the write fails.
    template<typename F>
    bool write(std::uint8_t tag, std::uint8_t version, std::uint8_t minVersion, F &&payload)
    {
        char *block = nextBlock();
        // The payload sees exactly the capacity, so what fails to fit is what failed before.
        m_buffer.setData(block + BlockHeader::fixedSize, m_capacity);
        m_buffer.seek(0);
        payload(m_buffer);
        if (m_buffer.level() >= BinaryState::levelOverflow) {
            LOG_WARNING(lcSceneFile, "Failed to write block {} in {} bytes:\n{}", blockTagName(tag),
                        m_buffer.capacity(), m_buffer.errorText());
            return false;
        }
        const std::uint32_t length = m_buffer.position();
        char header[BlockHeader::fixedSize];
        BlockHeader(tag, version, minVersion, 0, length).headerBytes(header);
        std::memcpy(block, header, BlockHeader::fixedSize);
        m_used += BlockHeader::fixedSize + length;
        return true;
    }

    // Hands the finished blocks to the device. Built in the QBuffer, they only need the
    // room behind them cut off and the position moved past them, as their writes would
    // have left it.
    void flush()
    {
        const std::uint32_t used = std::exchange(m_used, 0);
        if (m_memory) {
            // Nothing to cut after the last flush: what went to the device since is not
            // ours.
            if (!std::exchange(m_roomTaken, false))
                return;
            m_base += used;
            m_memory->buffer().resize(m_base);
            if (!m_memory->seek(m_base))
                m_device.fail("Failed to seek past the blocks written");
            return;
        }
        if (used != 0)
            m_device.puts(m_storage.get(), used);
    }

private:
    // Finished blocks are handed on once they pass this size.
    static constexpr std::uint32_t kFlushSize = 256 * 1024;

    // Where the next block goes, with room for a header and a payload of the capacity.
    char *nextBlock()
    {
        if (m_memory) {
            QByteArray &bytes = m_memory->buffer();
            const qint64 needed = m_base + m_used + BlockHeader::fixedSize + m_capacity;
            // Grows geometrically: the room asked for each block is mostly given back.
            if (bytes.size() < needed)
                bytes.resize(needed);
            m_roomTaken = true;
            return bytes.data() + m_base + m_used;
        }
        if (m_used > kFlushSize)
            flush();
        return m_storage.get() + m_used;
    }

    // Never read before written: only bytes the payload wrote go out.
    void allocate(std::uint32_t capacity)
    {
        m_capacity = capacity;
        if (!m_memory)
            m_storage = std::make_unique_for_overwrite<char[]>(
                std::size_t(kFlushSize) + 2 * BlockHeader::fixedSize + capacity);
        m_buffer.setData(m_memory ? nullptr : m_storage.get() + BlockHeader::fixedSize, capacity);
        m_buffer.clearOverflow();
    }

    DeviceWriter &m_device;
    QBuffer *m_memory;
    qint64 m_base = 0;
    // Room for a block was taken in the QBuffer since the last flush.
    bool m_roomTaken = false;
    std::unique_ptr<char[]> m_storage;
    MemoryWriter m_buffer;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_used = 0;
};

// About what the item blocks of the nodes take: a line's points and a little for every
// entry.
std::size_t sceneFileItemBytesEstimate(const std::vector<SceneTree::NodePtr> &nodes)
{
    constexpr std::size_t kEntryBytes = 128;
    std::size_t bytes = 0;
    for (const SceneTree::NodePtr &node : nodes) {
        for (const scenefile::ItemEntry &entry : node->sequence) {
            bytes += kEntryBytes;
            if (const SceneLineItem *line = asLineItem(entry.value.get()))
                bytes += std::size_t(line->line.points.size()) * sizeof(LinePoint);
        }
    }
    return bytes;
}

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
    const std::vector<SceneTree::NodePtr> nodes = scene.tree().sortedNodes();
    if (blocks.buildsInMemory())
        blocks.expect(sceneFileItemBytesEstimate(nodes));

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
        scene::utils::pruneImageTable(scene, &*table);
        if (!blocks.write(
                blockTagValue(BlockTag::SceneImagesTable), scenefile::imageTableBlockVersion,
                scenefile::imageTableBlockMinVersion,
                [&](MemoryWriter &buffer) { scenefile::writeImageTablePayload(buffer, *table); }))
            return false;
    }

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
            const std::optional<std::uint8_t> tag = scenefile::itemBlockTag(*entry);
            if (!tag)
                return false;
            if (!blocks.write(*tag, scenefile::itemBlockVersion(*entry),
                              scenefile::itemBlockMinVersion(*entry), [&](MemoryWriter &buffer) {
                                  scenefile::writeItemPayload(buffer, *entry, node->id);
                              }))
                return false;
        }
    }

    blocks.flush();
    for (const QByteArray &raw : scene.rawBlocks()) {
        if (!raw.isEmpty())
            device.puts(raw.constData(), static_cast<std::uint32_t>(raw.size()));
    }
    return true;
}

void writeSceneFileJsonCopy(const QString &pagePath, const Scene &scene)
{
    const QString path = pagePath + QStringLiteral(".json");
    // A debugging copy, made again with every store: whole or old, but its folder entry
    // need not be on disk before the page store goes on.
    const auto write = [&scene](File &file) {
        return SceneFile::writeJsonSceneFile(file.device().get(), &scene);
    };
    if (FileSystem::instance().durableReplace(path, write, {.flushFolder = false})
        == pefs::ReplaceResult::Replaced)
        LOG_INFO(lcSceneFile, "Scene written to: {}", scenefile::detail::quotedFileName(path));
}

} // namespace

bool SceneFile::isSceneFileV6DebugEnabled()
{
    static const bool enabled = qEnvironmentVariableIsSet("SCENE_FILE_V6_DEBUG");
    return enabled;
}

bool SceneFile::writeV6(const FileHandle &handle, const Scene *scene, std::uint32_t bufferCapacity,
                        std::uint32_t rootTextLimit)
{
    return writeV6Blocks(handle, scene, bufferCapacity, rootTextLimit, isSceneFileV6DebugEnabled());
}

bool SceneFile::writeV6Blocks(const FileHandle &handle, const Scene *scene,
                              std::uint32_t bufferCapacity, std::uint32_t rootTextLimit,
                              bool jsonCopy)
{
    if (jsonCopy)
        writeSceneFileJsonCopy(handle.fileName, *scene);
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
