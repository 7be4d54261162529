/*
 * Collects the image resource names a stored page refers to, without building a scene. The version
 * header is checked first, then the block headers are walked in file order, skipping payloads
 * until the image table turns up. That table is decoded and its valid names become the result. A
 * page with nothing to list gives an empty set, while damaged or unsupported data gives an error
 * text. The caller's device position is put back afterwards.
 */
#include "scene/pagefile/scenefile.h"

#include "items/sceneresource-log.h"

#include "pagefile/pagefile-imagetable.h"
#include "scene/items/sceneresource.h"
#include "scene/pagefile/blockheader.h"
#include "scene/pagefile/pagefile-header.h"

#include "pestd/scope_guard.h"

#include <QFileDevice>

#include <algorithm>
#include <exception>

namespace {

// Versions below this are not walked as blocks: a version 5 file yields an empty set, not an
// error, while version 6 goes on to the block loop.
constexpr std::uint64_t kFirstBlockVersion = 6;

QString resourceIdsPageName(QIODevice *device)
{
    // A device that is not file based, such as a memory buffer, gives an empty name; the name is
    // only used for the log.
    const auto *file = qobject_cast<QFileDevice *>(device);
    return file ? file->fileName() : QString();
}

} // namespace

pestd::expected<std::set<QString>, QString> SceneFile::extractAllResourceIds(QIODevice *device)
{
    using Result = pestd::expected<std::set<QString>, QString>;
    const auto error = [](QString text) -> Result { return pestd::make_unexpected(text); };

    const qint64 found = device->pos();
    if (!device->seek(0))
        return error(QStringLiteral("File seek failed"));
    // Declared outside the try block, so the position is restored on every later return, including
    // the one after a caught exception.
    const pestd::scope_guard restore([device, found] { device->seek(found); });

    try {
        const auto version
            = scenefile::parseVersionHeader(device->read(scenefile::versionHeaderSize));
        if (!version)
            return error(version.unwrap_error_as());
        if (version.unwrap_as() < kFirstBlockVersion)
            return std::set<QString>();

        // Only the image table is decoded: no author table is needed, its names carry no ids.
        serialization::DeviceReader reader(device);
        // Starts with no room; prepare() below sizes it once the table's length has passed the
        // limit check.
        serialization::BufferReader buffer(0);
        const std::uint8_t imageTableTag = blockTagValue(BlockTag::SceneImagesTable);
        while (reader.level() != serialization::BinaryState::levelEndOfData) {
            const std::uint32_t blockStart = reader.position();
            BlockHeader header;
            const int headerSize = readBlockHeader(reader, header);
            // Zero means there is no further block and ends the walk normally; a negative size
            // means a header that could not be understood.
            if (headerSize == 0)
                break;
            if (headerSize < 0)
                return error(
                    QStringLiteral("Corrupted header detected at pos: %1").arg(blockStart));
            const std::uint32_t length = header.payloadLength();
            // Lengths are the file's word: a skip or a buffer goes no further than the bytes
            // the file holds, and no payload above the reader's limit is taken in.
            const std::uint32_t present = reader.available(length);
            if (header.tag() != imageTableTag) {
                if (present < length)
                    return error(QStringLiteral("Block with tag %1 at position %2 runs past the "
                                                "end of the file, header length: %3")
                                     .arg(header.tag())
                                     .arg(blockStart)
                                     .arg(length));
                reader.skip(length);
                continue;
            }
            // Checked before the buffer is prepared, so a huge length in the header cannot cause a
            // huge allocation. Skipped blocks need no such limit, as their payloads are never
            // held.
            if (length > SceneFile::defaultMaxPayloadLength)
                return error(QStringLiteral("Lines file header length (%1) is greater than "
                                            "expected maximum (%2) at position %3")
                                 .arg(length)
                                 .arg(SceneFile::defaultMaxPayloadLength)
                                 .arg(blockStart));

            char *payload = buffer.prepare(present);
            const std::int64_t count = present == 0 ? 0 : reader.read(payload, present);
            // Catches a truncated table: with a length of 100 and 40 bytes left, 40 are read and
            // the call fails. An empty payload passes, 0 against 0, and goes on to the decoder.
            if (count != std::int64_t(length))
                return error(QStringLiteral("Unable to read payload for block with tag %1 at "
                                            "position %2 bytes read: %3  header length: %4")
                                 .arg(header.tag())
                                 .arg(blockStart)
                                 .arg(count)
                                 .arg(length));
            // Only serves the error text; blockDisposition() makes the decision.
            const std::uint8_t supported = supportedBlockVersion(imageTableTag);
            // An optional table of a newer version is read all the same: the names stand
            // where every version puts them.
            if (blockDisposition(header) == BlockDisposition::Refused)
                return error(QStringLiteral("Lines file is created with a higher version than "
                                            "supported (%1 < %2) for tag %3 at position %4")
                                 .arg(supported)
                                 .arg(header.minVersion())
                                 .arg(header.tag())
                                 .arg(blockStart));

            scene::ImageDescMap table;
            scenefile::readImageTablePayload(buffer, table, length);
            // A set, so a name used by several table entries is returned once.
            std::set<QString> ids;
            for (const ImageDesc &desc : std::as_const(table.images)) {
                // The names become file names in the page's folder.
                if (scene::isValidImageResourceName(desc.name.value))
                    ids.insert(desc.name.value);
                else
                    logRefusedImageResourceName(desc.name.value, resourceIdsPageName(device));
            }
            // The first image table settles the result; blocks behind it are neither read nor
            // checked.
            return ids;
        }
        return std::set<QString>();
    } catch (const std::exception &failure) {
        // Exceptions thrown while reading or decoding end here, so callers see them as an error
        // text like the other failures.
        return error(QString::fromUtf8(failure.what()));
    }
}
