/*
 * Registers the library view classes with QML as version 1.0 of one module, along with the
 * navigation types and the id list; it must run before QML that uses them is loaded.
 */
#include "library/libraryview-registration.h"

#include "library/librarynavigator.h"
#include "library/librarysearch.h"
#include "library/libraryview.h"

#include "navigation/entity.h"

#include <QQmlEngine>

void registerLibraryViewQmlTypes()
{
    pefm::libs::navigation::registerNavigationTypes();
    qRegisterMetaType<QList<entry::Id>>();
    qmlRegisterType<LibraryView>("com.corvantine", 1, 0, "LibraryView");
    qmlRegisterType<LibraryNavigator>("com.corvantine", 1, 0, "LibraryNavigator");
    qmlRegisterType<LibrarySearch>("com.corvantine", 1, 0, "LibrarySearch");
}
