#include "scene/pagefile/scenefile.h"

#include "pagefile/scenefile-quote.h"

#include "pagefile/pagefile-imagetable.h"
#include "pagefile/pagefile-items.h"
#include "pagefile/pagefile-roottext.h"
#include "pagefile/pagefile-sceneinfo.h"
#include "pagefile/pagefile-tree.h"
#include "pagefile/sceneintegrator.h"
#include "scene/model/scene.h"
#include "scene/pagefile/legacypage.h"
#include "scene/pagefile/pagefile-authors.h"
#include "scene/pagefile/pagefile-conversion.h"
#include "scene/pagefile/pagefile-stats.h"
#include "serialization/scenefile-log.h"

#include "shared/log.h"

#include <QBuffer>

#include <algorithm>
#include <exception>
#include <limits>
#include <typeinfo>

namespace {

using serialization::BufferReader;
using serialization::DeviceReader;

using serialization::MemoryReader;

template<typename Source>
bool sceneFileAtEnd(const Source &source)
{
    return source.level() >= serialization::BinaryState::levelEndOfData;
}

// n, or the bytes from the position to the end of the data when they are fewer.
std::uint32_t sceneFileAvailable(DeviceReader &device, std::uint32_t n)
{
    return device.available(n);
}

std::uint32_t sceneFileAvailable(MemoryReader &memory, std::uint32_t n)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, memory.remaining(0)));
}

// Where a payload of length bytes lies in memory, when the whole of it does: it is then
// read where it lies. Copying every payload out first cost as much as a memcpy of the
// whole file.
const char *sceneFileBytesInPlace(DeviceReader &device, std::uint32_t length)
{
    const auto *memory = qobject_cast<const QBuffer *>(device.device());
    if (!memory)
        return nullptr;
    const qint64 at = memory->pos();
    const QByteArray &bytes = memory->data();
    return at >= 0 && at + length <= bytes.size() ? bytes.constData() + at : nullptr;
}

const char *sceneFileBytesInPlace(MemoryReader &memory, std::uint32_t length)
{
    const std::uint32_t at = memory.position();
    return at <= memory.size() && memory.size() - at >= length ? memory.data() + at : nullptr;
}

// Reads a payload of length bytes from the source into the buffer; the count read. The
// buffer grows only to the bytes the file still holds: a length claiming more than that is
// a short read, not an allocation of whatever the file says.
template<typename Source>
std::int64_t sceneFileReadPayload(BufferReader &buffer, Source &source, std::uint32_t length)
{
    const std::uint32_t present = sceneFileAvailable(source, length);
    if (present == length && length != 0) {
        if (const char *bytes = sceneFileBytesInPlace(source, length)) {
            buffer.lend(bytes, length);
            source.seek(source.position() + length);
            return length;
        }
    }
    char *target = buffer.prepare(present);
    if (present < length)
        source.raiseLevel(serialization::BinaryState::levelEndOfData);
    return present == 0 ? 0 : source.read(target, present);
}

void warnPayloadTooLong(std::uint32_t length, std::uint32_t maximum, qint64 position)
{
    LOG_WARNING(lcSceneFile,
                "Lines file header length ({}) is greater than expected maximum ({}) at position "
                "{}",
                length, maximum, position);
}

// The block as it lay in the file joins the scene's kept blocks, once: a merge reads the
// same kept blocks again.
void keepSceneFileBlock(const BlockHeader &header, Scene *scene, const BufferReader &buffer,
                        std::uint32_t length, qint64 position)
{
    QByteArray entry;
    SceneFile::keepUnknownBlock(header, entry, buffer, length, position);
    scene->keepRawBlock(std::move(entry));
}

// Decodes one accepted block by its tag and hands it to the integrator; tags without a
// decoder are kept raw.
void integrateSceneFileBlock(const BlockHeader &header, BufferReader &buffer, Scene *scene,
                             SceneIntegrator &integrator, qint64 position)
{
    const std::uint32_t length = header.payloadLength();
    const std::uint8_t tag = header.tag();
    switch (static_cast<BlockTag>(tag)) {
    case BlockTag::SceneTreeMove: {
        scenefile::SceneTreeMove move;
        scenefile::readTreeMovePayload(buffer, move, length, header.version(), header.minVersion());
        if (!integrator.integrateTreeMove(move)) {
            integrator.markFailed();
            LOG_WARNING(lcSceneFile, "Failed to integrate a SceneTree move at position {}",
                        position);
        }
        return;
    }
    case BlockTag::SceneTreeNode: {
        const std::shared_ptr<SceneTreeNode> node = scenefile::readTreeNode(
            buffer, scene->authors(), length, header.version(), header.minVersion());
        if (!integrator.integrateTreeNode(node)) {
            integrator.markFailed();
            LOG_WARNING(lcSceneFile, "Failed to integrate a SceneTree node at position {}",
                        position);
        }
        return;
    }
    case BlockTag::CrdtGlyphItem:
    case BlockTag::CrdtGroupItem:
    case BlockTag::CrdtLineItem:
    case BlockTag::CrdtTombstoneItem:
    case BlockTag::CrdtImageItem: {
        const scenefile::ItemBlock block = scenefile::readItemPayload(
            buffer, tag, length, header.version(), header.minVersion());
        if (!integrator.integrateItem(block.item, block.parentId)) {
            integrator.markFailed();
            LOG_WARNING(lcSceneFile, "Failed to integrate a SceneItem with tag {} at position {}",
                        tag, position);
        }
        return;
    }
    case BlockTag::RootText: {
        const std::shared_ptr<SceneTextItem> text = scenefile::readRootTextPayload(
            buffer, scene->authors(), length, header.version(), header.minVersion());
        if (!integrator.integrateRootText(text)) {
            integrator.markFailed();
            LOG_WARNING(lcSceneFile, "Failed to integrate a rootText at position {}", position);
        }
        return;
    }
    case BlockTag::PageStats: {
        // Into a copy, like every other block: a payload that fails halfway changes nothing.
        PageStats stats = scene->stats();
        scenefile::readPageStatsPayload(buffer, stats, length);
        scene->stats() = std::move(stats);
        return;
    }
    case BlockTag::SceneInfo: {
        SceneInfo info(&scene->authors());
        scenefile::readSceneInfoPayload(buffer, info, length);
        if (!integrator.integrateSceneInfo(info)) {
            integrator.markFailed();
            LOG_WARNING(lcSceneFile, "Failed to integrate sceneInfo at position {}", position);
        }
        return;
    }
    case BlockTag::SceneImagesTable: {
        scene::ImageDescMap table;
        scenefile::readImageTablePayload(buffer, table, length);
        if (!integrator.integrateImageTable(table)) {
            integrator.markFailed();
            LOG_WARNING(lcSceneFile, "Failed to integrate scene inline image table at position {}",
                        position);
        }
        return;
    }
    default:
        keepSceneFileBlock(header, scene, buffer, length, position);
        return;
    }
}

// A block that a newer writer marked as readable by anyone, in a version newer than this
// program writes: its decoding may meet what that writer added.
bool isNewerOptionalBlock(const BlockHeader &header)
{
    return header.minVersion() == 0 && header.version() > supportedBlockVersion(header.tag());
}

// Such a block that does not decode is kept as it lay and written back, as one this program
// cannot decode at all would be: the page stays readable for a newer writer's additions.
// Every decoder reads the whole payload before anything is integrated, so a failure leaves
// the scene as it was.
void integrateOrKeepSceneFileBlock(const BlockHeader &header, BufferReader &buffer, Scene *scene,
                                   SceneIntegrator &integrator, qint64 position)
{
    try {
        integrateSceneFileBlock(header, buffer, scene, integrator, position);
    } catch (const std::exception &error) {
        LOG_WARNING(lcSceneFile,
                    "Block with tag {} of the newer version {} at position {} does not decode, "
                    "kept as it is:\n{}",
                    header.tag(), header.version(), position, error.what());
        keepSceneFileBlock(header, scene, buffer, header.payloadLength(), position);
    }
}

template<typename Source>
SceneFile::ReadResult parseSceneFileHead(BufferReader &buffer, Source &device,
                                         crdt::UuidIndexMap &authors, MigrationInfo &info,
                                         qint64 startPosition, std::uint32_t maxPayloadLength)
{
    BlockHeader header;
    int got = readBlockHeader(device, header);
    if (got <= 0) {
        LOG_WARNING(lcSceneFile, "Unable to read mandatory header at pos {} bytes: {}",
                    startPosition, got);
        return SceneFile::ReadResult::failed();
    }

    crdt::UuidIndexMap fileAuthors;
    if (header.tag() == blockTagValue(BlockTag::Uuid2Index)) {
        if (header.version() >= 2 && header.minVersion() >= 2) {
            warnBlockVersionRefused(scenefile::authorTableBlockVersion, header.minVersion(),
                                    header.tag(), startPosition);
            return SceneFile::ReadResult::newerVersion();
        }
        // The head obeys the limit of every other block: a damaged or hostile length must
        // not make the reader allocate gigabytes.
        if (header.payloadLength() > maxPayloadLength) {
            warnPayloadTooLong(header.payloadLength(), maxPayloadLength, startPosition);
            return SceneFile::ReadResult::failed();
        }
        const std::int64_t count = sceneFileReadPayload(buffer, device, header.payloadLength());
        if (count < 0 || count != header.payloadLength()) {
            LOG_WARNING(lcSceneFile, "Unable to read uuidmap at pos {}", startPosition);
            return SceneFile::ReadResult::failed();
        }
        fileAuthors = crdt::UuidIndexMap::fromEntries(
            scenefile::readAuthorTablePayload(buffer, header.payloadLength()));
        got = readBlockHeader(device, header);
        if (got <= 0) {
            LOG_WARNING(lcSceneFile, "Unable to read conversion header at pos:{} bytes:{}",
                        startPosition, got);
            return SceneFile::ReadResult::failed();
        }
        LOG_INFO(lcSceneFile, "File has UUID map with {} entries", fileAuthors.entries().size());
    } else {
        LOG_WARNING(lcSceneFile, "File missing uuidmap");
        fileAuthors = crdt::UuidIndexMap::withFixedAuthors();
    }

    if (header.tag() != blockTagValue(BlockTag::Conversion)) {
        LOG_WARNING(lcSceneFile, "Lines file is corrupted at position {}", startPosition);
        return SceneFile::ReadResult::failed();
    }
    if (header.payloadLength() > maxPayloadLength) {
        warnPayloadTooLong(header.payloadLength(), maxPayloadLength, startPosition);
        return SceneFile::ReadResult::failed();
    }
    const std::int64_t count = sceneFileReadPayload(buffer, device, header.payloadLength());
    if (count < 0 || count != header.payloadLength()) {
        LOG_WARNING(lcSceneFile, "Unable to read conversion payload at pos:{} bytes:{}",
                    startPosition, count);
        return SceneFile::ReadResult::failed();
    }
    if (const auto remap = scenefile::installAuthorConversion(buffer, authors, fileAuthors);
        !remap) {
        LOG_WARNING(lcSceneFile, "Unable to take in the authors of the file: {}",
                    remap.unwrap_error_as());
        return SceneFile::ReadResult::failed();
    }
    scenefile::readConversionPayload(buffer, info, header.payloadLength());
    return SceneFile::ReadResult::read();
}

// The blocks behind the text header, from the source to its end. position follows the
// start of the block being read, for the caller's message about a failure.
template<typename Source>
SceneFile::ReadResult readSceneFileBody(Source &device, Scene *scene, SceneIntegrator &integrator,
                                        qint64 &position, std::uint32_t blockBufferSize,
                                        std::uint32_t maxPayloadLength)
{
    // Sized for the payloads to come, up to what the file holds: a small page does not
    // need the megabyte the loader asks for, which payloads grow it to anyway.
    BufferReader buffer(sceneFileAvailable(device, blockBufferSize));
    MigrationInfo fileInfo(&scene->authors());
    const SceneFile::ReadResult head = parseSceneFileHead(buffer, device, scene->authors(),
                                                          fileInfo, position, maxPayloadLength);
    if (head.success == 0)
        return head;
    if (!integrator.integrateMigrationInfo(fileInfo)) {
        LOG_INFO(lcSceneFile, "Nothing to integrate - abort");
        return SceneFile::ReadResult::read();
    }

    while (!sceneFileAtEnd(device)) {
        position = device.position();
        BlockHeader header;
        const int got = readBlockHeader(device, header);
        if (got == 0)
            break;
        if (got < 0) {
            LOG_WARNING(lcSceneFile, "Corrupted header detected at pos:{}", position);
            return SceneFile::ReadResult::failed();
        }
        const std::uint32_t length = header.payloadLength();
        if (length > maxPayloadLength) {
            warnPayloadTooLong(length, maxPayloadLength, position);
            return SceneFile::ReadResult::failed();
        }
        const std::int64_t count = sceneFileReadPayload(buffer, device, length);
        if (count == 0 && length != 0 && header.minVersion() == 0) {
            LOG_WARNING(lcSceneFile,
                        "Corrupted non-essential block at end tag:{}, payload length:{}, "
                        "header length:{}, starts at:{}",
                        header.tag(), length, header.blockHeaderSize(), position);
            break;
        }
        if (count < 0 || count != length) {
            LOG_WARNING(lcSceneFile,
                        "Unable to read payload for block with tag {} at position {} bytes "
                        "read:{} header length:{}",
                        header.tag(), position, count, length);
            return SceneFile::ReadResult::failed();
        }
        switch (blockDisposition(header)) {
        case BlockDisposition::Refused:
            warnBlockVersionRefused(supportedBlockVersion(header.tag()), header.minVersion(),
                                    header.tag(), position);
            return SceneFile::ReadResult::newerVersion();
        case BlockDisposition::KeepRaw:
            keepSceneFileBlock(header, scene, buffer, length, position);
            break;
        case BlockDisposition::Decodable:
            if (isNewerOptionalBlock(header))
                integrateOrKeepSceneFileBlock(header, buffer, scene, integrator, position);
            else
                integrateSceneFileBlock(header, buffer, scene, integrator, position);
            break;
        }
    }

    if (buffer.level() >= serialization::BinaryState::levelOverflow || !buffer.errorText().empty())
        LOG_WARNING(lcSceneFile, "Some data errors while reading the file:\n{}",
                    buffer.errorText());
    return sceneFileAtEnd(device) ? SceneFile::ReadResult::read() : SceneFile::ReadResult::failed();
}

// A page held in memory that can be read where it lies, block headers included: through
// the device, the calls for each header and payload took about 9 % of a read's
// instructions. Only a plain QBuffer: a subclass may do its own reading.
const QBuffer *sceneFileReadableBuffer(QIODevice *device)
{
    if (!device || typeid(*device) != typeid(QBuffer))
        return nullptr;
    const auto *memory = static_cast<const QBuffer *>(device);
    if (!memory->isReadable())
        return nullptr;
    const qint64 at = memory->pos();
    const qint64 size = memory->data().size();
    if (at < 0 || at > size || size > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    return memory;
}

// Leaves a buffer read in place where reading it through would have: behind what was read.
class SceneFileBufferPosition
{
public:
    SceneFileBufferPosition(QIODevice *device, const MemoryReader &source)
        : m_device(device), m_source(source)
    { }
    ~SceneFileBufferPosition() { m_device->seek(m_source.position()); }

    SceneFileBufferPosition(const SceneFileBufferPosition &) = delete;
    SceneFileBufferPosition &operator=(const SceneFileBufferPosition &) = delete;

private:
    QIODevice *m_device;
    const MemoryReader &m_source;
};

} // namespace

SceneFile::ReadResult SceneFile::readFile(const FileHandle &handle, Scene *scene, int version,
                                          std::uint32_t blockBufferSize,
                                          std::uint32_t maxPayloadLength)
{
    if (version == 6)
        return readV6(handle, scene, blockBufferSize, maxPayloadLength);
    if (version >= 3 && version <= 5)
        return scenefile::readLegacySceneFile(handle, scene, version) ? ReadResult::read()
                                                                      : ReadResult::failed();
    return ReadResult::newerVersion();
}

SceneFile::ReadResult SceneFile::parseMandatoryHeader(BufferReader &buffer, DeviceReader &device,
                                                      crdt::UuidIndexMap &authors,
                                                      MigrationInfo &info, qint64 startPosition,
                                                      std::uint32_t maxPayloadLength)
{
    return parseSceneFileHead(buffer, device, authors, info, startPosition, maxPayloadLength);
}

SceneFile::ReadResult SceneFile::readV6(const FileHandle &handle, Scene *scene,
                                        std::uint32_t blockBufferSize,
                                        std::uint32_t maxPayloadLength)
{
    SceneIntegrator integrator(scene);
    qint64 position = handle.device->pos();
    try {
        if (const QBuffer *memory = sceneFileReadableBuffer(handle.device.get())) {
            const QByteArray &bytes = memory->data();
            MemoryReader source(bytes.constData(), static_cast<std::uint32_t>(bytes.size()));
            source.seek(static_cast<std::uint32_t>(position));
            const SceneFileBufferPosition after(handle.device.get(), source);
            return readSceneFileBody(source, scene, integrator, position, blockBufferSize,
                                     maxPayloadLength);
        }
        DeviceReader device(handle.device.get());
        return readSceneFileBody(device, scene, integrator, position, blockBufferSize,
                                 maxPayloadLength);
    } catch (const std::exception &error) {
        LOG_WARNING(lcSceneFile, "Reading file {} error at position {}:\n{}",
                    scenefile::detail::quotedFileName(handle.fileName), position, error.what());
        integrator.markFailed();
        return ReadResult::failed();
    }
}
