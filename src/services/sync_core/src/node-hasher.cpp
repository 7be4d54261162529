/*
 * Hashes a file in chunks, so that the caller decides when each read happens: startHash opens the
 * file, hashChunk is called for as long as isHashing holds, and result gives the hash afterwards.
 * The end shows only as a read of zero bytes, which finalizes the digest and drops the file.
 */
#include "sync_core/node-hasher.h"

#include "sync-log.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"

namespace qzsync {

NodeHasher::NodeHasher(qsizetype chunkSize)
    : m_buffer(chunkSize, '\0'), m_context(acquireDigestContext())
{ }

NodeHasher::~NodeHasher() = default;

void NodeHasher::reset()
{
    m_context = acquireDigestContext();
    m_file.reset();
    m_bytesRead = 0;
    m_stamp = 0;
    m_result.reset();
}

bool NodeHasher::startHash(const QString &path)
{
    reset();
    FileSystem &fileSystem = FileSystem::instance();
    m_file = fileSystem.openFile(path);
    // Taken before the first read, so a write during the hashing leaves the result with the
    // earlier stamp.
    m_stamp = fileSystem.stamp(path).modified;
    if (!m_file->open(File::Read | File::Binary)) {
        LOG_CRITICAL(lcSyncHasher, "Unable to open {} for hashing", path);
        return false;
    }
    LOG_DEBUG(lcSyncHasher, "Started hashing of {}", path);
    return true;
}

bool NodeHasher::isHashing() const
{
    return m_file && m_file->isOpen();
}

void NodeHasher::hashChunk()
{
    if (!isHashing()) {
        LOG_WARNING(lcSyncHasher, "hashChunk called without valid filehandler");
        return;
    }
    const qint64 count = m_file->read(m_buffer.data(), m_buffer.size());
    if (count < 0) {
        LOG_WARNING(lcSyncHasher, "Error reading from file {} ({}) after reading {} bytes",
                    m_file->fileName(), count, m_bytesRead);
        finishHashing(false);
        return;
    }
    // With chunks of 4 bytes, a file of 10 is read as 4, 4 and 2, and a fourth call ends it. An
    // empty file ends on the first call and still gets a digest.
    if (count == 0) {
        finishHashing(true);
        return;
    }
    m_bytesRead += count;
    updateDigest(m_context, QByteArrayView(m_buffer.constData(), count));
}

void NodeHasher::finishHashing(bool withResult)
{
    // Without the file isHashing turns false. After a read error no digest is stored, so result
    // returns a default NodeHash.
    m_file.reset();
    if (withResult)
        m_result = finalizeDigest(m_context);
}

NodeHash NodeHasher::result() const
{
    if (!m_result)
        return {};
    return NodeHash(*m_result, m_bytesRead, m_stamp, SchemaVersion::hashOfHashesV3);
}

} // namespace qzsync
