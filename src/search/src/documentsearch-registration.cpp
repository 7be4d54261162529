#include "search/documentsearch-registration.h"

#include "search/documentsearchcontroller.h"
#include "search/pageselection.h"

#include <QQmlEngine>

void registerDocumentSearchQmlTypes()
{
    pefm::libs::library::HighlightDetails::registerMetaType();
    qmlRegisterType<DocumentSearchController>("com.corvantine", 1, 0, "DocumentSearchController");
    qmlRegisterType<PageSelection>("com.corvantine", 1, 0, "PageSelection");
}
