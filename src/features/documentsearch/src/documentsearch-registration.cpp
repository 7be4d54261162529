/*
 * Registers the metatypes for the search's values and three creatable QML types; it has to run
 * before any QML that uses those types is loaded.
 */
#include "documentsearch/documentsearch-registration.h"

#include "documentsearch/documentsearchcontroller.h"
#include "documentsearch/pagesearchresultoverlayitem.h"
#include "documentsearch/pageselection.h"

#include "worker/documentrenderer-types.h"

#include <QQmlEngine>

void registerDocumentSearchQmlTypes()
{
    registerDocumentRendererTypes();
    // HighlightDetails is the argument QML passes to forwardHighlightDetails, so its metatype is
    // registered along with the types.
    pefm::libs::library::HighlightDetails::registerMetaType();
    qmlRegisterType<DocumentSearchController>("com.corvantine", 1, 0, "DocumentSearchController");
    qmlRegisterType<PageSelection>("com.corvantine", 1, 0, "PageSelection");
    qmlRegisterType<PageSearchResultOverlayItem>("com.corvantine", 1, 0,
                                                 "PageSearchResultOverlayItem");
}
