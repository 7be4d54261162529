#pragma once

// The page file: results and file handles of its readers and writer, and the block-level
// operations they share.

#include "scene/blockheader.h"
#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-writer.h"

#include "pestd/expected.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>
#include <set>

class SceneFile
{
public:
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
