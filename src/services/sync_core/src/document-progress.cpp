#include "sync_core/document-progress.h"

#include "sync-log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qzsync {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kReportStep = 0.05;

bool isRootPath(const entry::file::Path &path)
{
    return path.data() == ".";
}

} // namespace

double TransferProgress::fraction() const
{
    if (total == 0)
        return 0.0;
    return std::clamp(double(transferred) / double(total), 0.0, 1.0);
}

bool TransferProgress::shouldReport() const
{
    const double f = fraction();
    if (f == reported)
        return false;
    return std::abs(f - 1.0) < kEpsilon || std::abs(reported) < kEpsilon
        || std::abs(f - reported) >= kReportStep;
}

void DocumentProgress::setPhase(qint32 phase)
{
    if (phase == m_stats.phase)
        return;
    m_stats.phase = phase;
    Q_EMIT syncProgressChanged(m_stats);
}

void DocumentProgress::setBatch(qint32 index)
{
    m_batch = {};
    if (index == m_stats.batchIndex)
        return;
    m_stats.batchIndex = index;
    Q_EMIT syncProgressChanged(m_stats);
}

void DocumentProgress::setRateLimited(bool limited)
{
    if (limited == m_stats.rateLimited)
        return;
    m_stats.rateLimited = limited;
    Q_EMIT syncProgressChanged(m_stats);
}

void DocumentProgress::setSlowTransfer(bool slow)
{
    if (slow == m_stats.slowTransfer)
        return;
    m_stats.slowTransfer = slow;
    Q_EMIT syncProgressChanged(m_stats);
}

void DocumentProgress::setCloudFull(bool full, qint64 retryInMs)
{
    if (!full)
        retryInMs = 0;
    if (full == m_stats.cloudFull && retryInMs == m_stats.retryInMs)
        return;
    m_stats.cloudFull = full;
    m_stats.retryInMs = retryInMs;
    Q_EMIT syncProgressChanged(m_stats);
}

void DocumentProgress::updateDocumentCount(const std::vector<entry::Id> &toMove,
                                           qint32 maxLockCount)
{
    const auto batches
        = static_cast<qint32>(std::ceil(double(toMove.size()) / double(std::max(maxLockCount, 1))));
    m_stats.batchCount = std::max(m_stats.batchCount, batches);
    // What is left to move no longer holds what earlier batches or rounds moved, and a round
    // for requests that came during the sync has documents the first count never saw; a
    // document whose transfers failed is left to move again. Each is one document of the
    // sync, however often it is met.
    m_counted.insert(toMove.begin(), toMove.end());
    const auto total = static_cast<qint32>(m_counted.size());
    if (total <= m_stats.documentCount)
        return;
    m_stats.documentCount = total;
    Q_EMIT syncProgressChanged(m_stats);
}

void DocumentProgress::onJobScheduled(const entry::file::Path &relativePath, const QByteArray &hash,
                                      qint64 bytesTotal)
{
    if (hash == "root" || isRootPath(relativePath))
        return;
    const entry::Id id = relativePath.entryId();
    if (!id.isUuid()) {
        LOG_WARNING(lcSynchronizer, "unable to resolve {:?} to id when scheduling hash {:?}",
                    relativePath.toStringView(), hash.toStdString());
        return;
    }
    m_batch.total += bytesTotal;
    m_documents[id].total += bytesTotal;
    m_transfers[relativePath.data() + hash] = {0, bytesTotal, 0.0};
}

void DocumentProgress::onProgress(const entry::file::Path &relativePath,
                                  const QByteArray &serverPath, qint64 bytesTransferred,
                                  qint64 bytesTotal, ProgressType progressType)
{
    if (isRootPath(relativePath))
        return;
    const entry::Id id = relativePath.entryId();
    if (!id.isUuid()) {
        LOG_WARNING(lcSynchronizer, "unable to resolve '{}' to id for progress with hash '{}'",
                    relativePath, serverPath);
        return;
    }
    TransferProgress &transfer = m_transfers[relativePath.data() + serverPath];
    const qint64 transferredDelta = bytesTransferred - transfer.transferred;
    const qint64 totalDelta = bytesTotal - transfer.total;
    transfer.transferred = bytesTransferred;
    transfer.total = bytesTotal;

    TransferProgress &document = m_documents[id];
    document.transferred += transferredDelta;
    document.total += totalDelta;
    if (document.shouldReport()) {
        document.reported = document.fraction();
        Q_EMIT documentProgress(id, document.reported, progressType);
    }

    m_batch.transferred += transferredDelta;
    m_batch.total += totalDelta;
    const double batchFraction = m_batch.fraction();
    const double count = double(m_stats.batchCount);
    m_stats.progress
        = std::clamp(batchFraction / count + double(m_stats.batchIndex) / count, 0.0, 1.0);
    if (m_batch.shouldReport()) {
        m_batch.reported = batchFraction;
        Q_EMIT syncProgressChanged(m_stats);
    }
}

void DocumentProgress::onDocumentFinished(const entry::Id &entryId)
{
    LOG_DEBUG(lcSynchronizer, "finished tracking transfer progress for entry={}", entryId);
    if (!m_finished.insert(entryId).second)
        return;
    m_counted.insert(entryId);
    ++m_stats.documentsFinished;
    m_stats.documentCount = std::max(m_stats.documentCount, qint32(m_counted.size()));
    Q_EMIT syncProgressChanged(m_stats);
}

} // namespace qzsync
