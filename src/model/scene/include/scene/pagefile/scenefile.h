#pragma once

// The page file: results and file handles of its readers and writer, and the block-level
// operations they share.

#include "scene/model/migrationinfo.h"
#include "scene/pagefile/blockheader.h"
#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-writer.h"

#include "crdt/uuidindexmap.h"

#include "pestd/expected.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>
#include <set>

class Scene;

class SceneFile
{
public:
    // What the page loader and the page store pass: payloads are read into a buffer of 1 MiB
    // grown to the largest one met, and none above 100 MiB is accepted; the writer's buffer
    // holds 1 MiB and only the root text, up to 100 MiB, may grow it.
    static constexpr std::uint32_t defaultBlockBufferSize = 1048576;
    static constexpr std::uint32_t defaultMaxPayloadLength = 104857600;
    // Two bytes; as one 16-bit value 1 is read, 0 failed, 256 the file or one of its blocks
    // needs a newer program.
    struct ReadResult
    {
        std::uint8_t success = 0;
        std::uint8_t versionError = 0;

        static constexpr ReadResult read() { return {1, 0}; }
        static constexpr ReadResult failed() { return {0, 0}; }
        static constexpr ReadResult newerVersion() { return {0, 1}; }

        constexpr std::uint16_t value() const
        {
            return static_cast<std::uint16_t>(success | (versionError << 8));
        }
        friend constexpr bool operator==(ReadResult, ReadResult) = default;
    };

    // The open device and the file's name, the name only for messages.
    struct FileHandle
    {
        std::shared_ptr<QIODevice> device;
        QString fileName;
    };

    // The decisions of comparing two copies' migration records; 1, 1, 0, 0 (an ordinary
    // merge) when either head could not be read.
    struct MergeResult
    {
        ReadResult result;
        MigrationInfo::Decision decision;
    };

    // Reads the body of a page file of that version into scene, the device standing behind
    // the text header: version 6 block by block, 3 to 5 by the legacy reader. Any other
    // version is refused with the version error and nothing is read. Blocks integrated
    // before a failure stay in the scene.
    static ReadResult readFile(const FileHandle &handle, Scene *scene, int version,
                               std::uint32_t blockBufferSize = defaultBlockBufferSize,
                               std::uint32_t maxPayloadLength = defaultMaxPayloadLength);
    static ReadResult readV6(const FileHandle &handle, Scene *scene,
                             std::uint32_t blockBufferSize = defaultBlockBufferSize,
                             std::uint32_t maxPayloadLength = defaultMaxPayloadLength);

    // The author table (when the file has one) and the conversion block that open every
    // version-6 file. The file's authors are merged into authors, and buffer converts every
    // id decoded from it afterwards into that table's indices; info receives the file's
    // migration record. startPosition is the device position before the first block, for
    // messages.
    static ReadResult
    parseMandatoryHeader(serialization::BufferReader &buffer, serialization::DeviceReader &device,
                         crdt::UuidIndexMap &authors, MigrationInfo &info, qint64 startPosition,
                         std::uint32_t maxPayloadLength = defaultMaxPayloadLength);

    // Compares the migration records of two copies of a page, each device standing behind
    // its text header. Both heads are read into one author table.
    static MergeResult readForMerge(const FileHandle &first, const FileHandle &second);

    // Appends the blocks of scene behind the text header the caller wrote; false when any
    // block could not be written whole (what was written stays). With SCENE_FILE_V6_DEBUG
    // set, the JSON form goes to the file's path followed by ".json" as well.
    static bool writeV6(const FileHandle &handle, const Scene *scene,
                        std::uint32_t bufferCapacity = defaultBlockBufferSize,
                        std::uint32_t rootTextLimit = defaultMaxPayloadLength);
    // writeV6 with the JSON copy asked for by the caller rather than by the environment.
    static bool writeV6Blocks(const FileHandle &handle, const Scene *scene,
                              std::uint32_t bufferCapacity, std::uint32_t rootTextLimit,
                              bool jsonCopy);

    // The JSON form of a page, for inspection; written in one piece or not at all.
    static bool writeJsonSceneFile(QIODevice *device, const Scene *scene);
    // Reads such a form back into scene through the scene integrator: the author table,
    // the migration record, the root text, then the tree's moves and nodes and its glyph
    // range, group and line entries in the stored order. Any other element ends the read
    // with false, as does a step the integrator refuses; what was integrated before stays.
    // A device that does not hold a JSON object reads nothing and gives false.
    static bool readJsonSceneFile(QIODevice *device, Scene *scene);

    // Whether SCENE_FILE_V6_DEBUG is set; looked up once per process.
    static bool isSceneFileV6DebugEnabled();

    // Stores a block that is not decoded into entry, a new element of the scene's kept
    // blocks, exactly as it lay in the file: header, extra header, payload. The payload has
    // been read whole into buffer and nothing of it consumed; startPosition is the block's
    // offset in the file. Returns the number of bytes stored.
    static qint64 keepUnknownBlock(const BlockHeader &header, QByteArray &entry,
                                   const serialization::MemoryReader &buffer,
                                   std::uint32_t payloadLength, qint64 startPosition);

    // Writes the 8 header bytes, with the extra header length taken from the vector, and
    // then the extra header. Returns the number of bytes written. A short write throws, as
    // every device write does.
    static std::uint32_t writeBlockHeader(const BlockHeader &header,
                                          serialization::DeviceWriter &writer);

    // The resource names of the images listed by the first image table of a page file,
    // sorted and distinct, without loading the page; or why the file could not be read.
    // Names not of the form a resource must have are left out with a warning. The device,
    // open for reading, may stand anywhere: it is left where it was found.
    static pestd::expected<std::set<QString>, QString> extractAllResourceIds(QIODevice *device);
};
