/*
 * Makes document search available to QML: registers the renderer and highlight types first, then
 * three classes that QML can instantiate under version 1.0 of one module. Call it before loading
 * QML that imports them.
 */
#include "search/documentsearch-registration.h"

#include "search/documentsearchcontroller.h"
#include "search/pagesearchresultoverlayitem.h"
#include "search/pageselection.h"

#include "worker/documentrenderer-types.h"

#include <QQmlEngine>

void registerDocumentSearchQmlTypes()
{
    registerDocumentRendererTypes();
    pefm::libs::library::HighlightDetails::registerMetaType();
    qmlRegisterType<DocumentSearchController>("com.corvantine", 1, 0, "DocumentSearchController");
    qmlRegisterType<PageSelection>("com.corvantine", 1, 0, "PageSelection");
    qmlRegisterType<PageSearchResultOverlayItem>("com.corvantine", 1, 0,
                                                 "PageSearchResultOverlayItem");
}
