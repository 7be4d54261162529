#pragma once

// Hashes one file a chunk per call, so that the local tree builder can hash large files on
// the Sync Thread between its other steps.

#include "sync_core/hash.h"
#include "sync_core/node-hash.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class File;

namespace qzsync {

class NodeHasher
{
public:
    explicit NodeHasher(qsizetype chunkSize);
    ~NodeHasher();
    NodeHasher(const NodeHasher &) = delete;
    NodeHasher &operator=(const NodeHasher &) = delete;

    bool startHash(const QString &path);
    void hashChunk();
    void reset();
    bool isHashing() const;
    bool hasResult() const { return m_result.has_value(); }
    // Version 3, the size read and the modification time taken at the start; empty without
    // a result.
    NodeHash result() const;

private:
    void finishHashing(bool withResult);

    QByteArray m_buffer;
    DigestContext m_context;
    std::shared_ptr<File> m_file;
    qint64 m_bytesRead = 0;
    qint64 m_stamp = 0;
    std::optional<Hash> m_result;
};

} // namespace qzsync
