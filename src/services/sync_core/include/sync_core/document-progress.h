#pragma once

// Byte counts of a sync's transfers turned into progress: a fraction per document and a
// summary of the whole sync (batches, documents, rate limiting, phase). One object per sync,
// shared by its batches, on the Sync Thread.

#include "entryfile/entry-id.h"
#include "entryfile/path.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>

#include <memory_resource>
#include <span>
#include <string_view>
#include <vector>

namespace qzsync {

enum class ProgressType : std::int32_t {
    Upload = 0,
    Download = 1,
};

struct ProgressStats
{
    qint32 batchCount = 1;
    qint32 batchIndex = 0;
    double progress = 0.0;
    qint32 documentCount = 0;
    qint32 documentsFinished = 0;
    bool rateLimited = false;
    qint32 phase = 0;
    // The cloud's host is paused because the cloud has no room, and asked again within this
    // many milliseconds of when the stats were made.
    bool cloudFull = false;
    qint64 retryInMs = 0;
    // A transfer has been under way for long: a large file over a slow link.
    bool slowTransfer = false;

    friend bool operator==(const ProgressStats &, const ProgressStats &) = default;
};

struct TransferProgress
{
    qint64 transferred = 0;
    qint64 total = 0;
    double reported = 0.0;

    // 0 without a total, else transferred / total clamped to 0 to 1.
    double fraction() const;
    // At the first change, at completion and in steps of at least 5 %, never twice alike.
    bool shouldReport() const;
};

class DocumentProgress : public QObject
{
    Q_OBJECT

public:
    DocumentProgress();
    ~DocumentProgress() override;

    void setPhase(qint32 phase);
    // Zeroes the batch totals; the per-document records live for the whole sync.
    void setBatch(qint32 index);
    void setRateLimited(bool limited);
    void setSlowTransfer(bool slow);
    void setCloudFull(bool full, qint64 retryInMs);
    // The documents of the sync are those ever left to move or finished, each once; neither
    // count ever decreases during a sync.
    // Each document by its id's bytes: every batch names every document still to move, and an
    // id of its own for each would be an allocation for most of the library in each batch.
    void updateDocumentCount(std::span<const QByteArrayView> toMove, qint32 maxLockCount);
    qint32 batchCount() const { return m_stats.batchCount; }
    // The transfers whose bytes are followed: those under way, of documents not yet finished.
    qsizetype transfersHeld() const;
    const ProgressStats &stats() const { return m_stats; }
    const TransferProgress &batchTotals() const { return m_batch; }

public Q_SLOTS:
    void onJobScheduled(const entry::file::Path &relativePath, const QByteArray &hash,
                        qint64 bytesTotal);
    // serverPath is the hash given when the transfer was scheduled.
    void onProgress(const entry::file::Path &relativePath, const QByteArray &serverPath,
                    qint64 bytesTransferred, qint64 bytesTotal, qzsync::ProgressType progressType);
    // The transfer's job ended, however: its bytes stay counted in its document's, and a
    // transfer of the same file and hash later on is scheduled anew.
    void onTransferEnded(const entry::file::Path &relativePath, const QByteArray &hash);
    // The document is as the cloud has it, whatever it took; a second time changes nothing.
    void onDocumentFinished(const entry::Id &entryId);

Q_SIGNALS:
    void documentProgress(const entry::Id &id, double progress, qzsync::ProgressType direction);
    void syncProgressChanged(const qzsync::ProgressStats &stats);

private:
    struct Records;
    struct DocumentRecord;
    DocumentRecord &document(QByteArrayView id);
    void count(DocumentRecord &document);

    // A sync after a download of the whole library starts by dropping that download's
    // records, one for every document: they live in one pool, given back in a few blocks
    // whatever their number, and m_records itself is never destroyed. A finished document's
    // transfers go from it at once, and the next ones take their room: a download of a large
    // library held a record of every file it fetched until its end.
    std::pmr::unsynchronized_pool_resource m_arena;
    Records *m_records;
    qint32 m_countedDocuments = 0;
    // Ids of documents counted by updateDocumentCount, in byte order, naming the records' own
    // keys: every batch names again the documents still to come, in that order, and a walk in
    // step passes by the ones counted before instead of looking each up.
    std::vector<std::string_view> m_countedInOrder;
    TransferProgress m_batch;
    ProgressStats m_stats;
};

} // namespace qzsync

Q_DECLARE_METATYPE(qzsync::ProgressType)
Q_DECLARE_METATYPE(qzsync::ProgressStats)
