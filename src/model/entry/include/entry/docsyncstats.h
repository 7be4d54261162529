#pragma once

// How much page data the uploads of an open document carry: the latest stored size of every
// page changed since the last upload request, the running total, and how much of it went
// up again for pages an earlier upload had already carried. GUI thread only.

#include <QHash>
#include <QString>

class DocSyncStats
{
public:
    void setPageSize(const QString &pageId, qint64 size) { m_pendingPages.insert(pageId, size); }
    qint64 pendingSize() const;
    // Closes the current upload; logged at debug level.
    void syncTriggered();
    void reset();

    qint64 totalSize() const { return m_totalSize; }
    qint64 extraSize() const { return m_extraSize; }
    int syncCount() const { return m_syncCount; }

private:
    QHash<QString, qint64> m_pendingPages;
    QHash<QString, qint64> m_syncedPages;
    qint64 m_totalSize = 0;
    qint64 m_extraSize = 0;
    int m_syncCount = 0;
};
