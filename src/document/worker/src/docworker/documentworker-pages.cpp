// The worker's page loads, through its page store.

#include "worker/documentworker.h"

#include "documentworker-pagestorehost.h"
#include "pagestore.h"

bool DocumentWorker::loadLinesForPage(Page &page, int index, const QString &pageId)
{
    return m_pages->load(page, index, pageId);
}

bool DocumentWorker::loadLinesForPageUnprotected(Page &page, int index, const QString &pageId)
{
    return m_pages->loadUnprotected(page, index, pageId);
}
