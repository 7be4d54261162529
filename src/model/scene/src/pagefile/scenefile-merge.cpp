#include "scene/pagefile/scenefile.h"

#include "pagefile/scenefile-quote.h"

#include "serialization/scenefile-log.h"

#include "shared/log.h"

#include <exception>

namespace {

// The head of one copy into info; an exception counts as a failed read of that copy. Each
// copy has a buffer of its own: a buffer keeps the first author conversion installed in it,
// and the second copy's ids must go through the second copy's table, or two different
// authors with the same file index would compare as one.
SceneFile::ReadResult readMergeHead(const SceneFile::FileHandle &handle,
                                    crdt::UuidIndexMap &authors, MigrationInfo &info)
{
    serialization::DeviceReader device(handle.device.get());
    const qint64 start = handle.device->pos();
    try {
        // Only the head is read: the buffer needs no more than the file holds.
        serialization::BufferReader buffer(device.available(SceneFile::defaultBlockBufferSize));
        return SceneFile::parseMandatoryHeader(buffer, device, authors, info, start);
    } catch (const std::exception &error) {
        LOG_WARNING(lcSceneFile, "Reading file {} error at position {}:\n{}",
                    scenefile::detail::quotedFileName(handle.fileName), handle.device->pos(),
                    error.what());
        return SceneFile::ReadResult::failed();
    }
}

} // namespace

SceneFile::MergeResult SceneFile::readForMerge(const FileHandle &first, const FileHandle &second)
{
    // One table for both copies: the second copy's ids are expressed in the indices the
    // first one's table was given, so the two records compare author for author.
    crdt::UuidIndexMap authors;
    MigrationInfo firstInfo(&authors);
    MigrationInfo secondInfo(&authors);

    const ReadResult firstRead = readMergeHead(first, authors, firstInfo);
    if (firstRead.success == 0)
        return {firstRead, {}};
    const ReadResult secondRead = readMergeHead(second, authors, secondInfo);
    if (secondRead.success == 0)
        return {secondRead, {}};
    return {ReadResult::read(), firstInfo.merge(secondInfo)};
}
