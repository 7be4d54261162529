#include "worker/documentrenderer-types.h"

void registerDocumentRendererTypes()
{
    // Registration is idempotent and thread-safe in Qt; once is enough all the same.
    static const bool registered = [] {
        qRegisterMetaType<PageSearchResultMetrics>();
        qRegisterMetaType<QList<PageSearchResultMetrics>>();
        qRegisterMetaType<PageSearchResult>();
        qRegisterMetaType<QList<PageSearchResult>>();
        qRegisterMetaType<DocumentChapter>();
        qRegisterMetaType<QList<DocumentChapter>>();
        return true;
    }();
    Q_UNUSED(registered);
}
