#include "search/documentsearch-registration.h"

#include "search/documentsearchcontroller.h"
#include "search/pageselection.h"

#include <QQmlEngine>

void registerDocumentSearchQmlTypes()
{
    qRegisterMetaType<pefm::libs::library::HighlightDetails>();
    qmlRegisterType<DocumentSearchController>("com.corvantine", 1, 0, "DocumentSearchController");
    qmlRegisterType<PageSelection>("com.corvantine", 1, 0, "PageSelection");
}
