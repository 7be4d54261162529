#include "entry/docsyncstats.h"

#include "entry-log.h"

qint64 DocSyncStats::pendingSize() const
{
    qint64 sum = 0;
    for (const qint64 size : m_pendingPages)
        sum += size;
    return sum;
}

void DocSyncStats::syncTriggered()
{
    qint64 sum = 0;
    for (auto it = m_pendingPages.cbegin(); it != m_pendingPages.cend(); ++it) {
        LOG_DEBUG(lcDocSyncStats, "docdirty page: {} size: {}", it.key(), it.value());
        const auto synced = m_syncedPages.find(it.key());
        if (synced != m_syncedPages.end()) {
            m_extraSize += *synced;
            *synced = it.value();
        } else {
            m_syncedPages.insert(it.key(), it.value());
        }
        sum += it.value();
    }
    m_pendingPages.clear();
    ++m_syncCount;
    m_totalSize += sum;
    LOG_DEBUG(lcDocSyncStats, "sync triggered with size {} (total:{} extra:{})", sum, m_totalSize,
              m_extraSize);
}

void DocSyncStats::reset()
{
    m_pendingPages.clear();
    m_syncedPages.clear();
    m_totalSize = 0;
    m_extraSize = 0;
    m_syncCount = 0;
}
