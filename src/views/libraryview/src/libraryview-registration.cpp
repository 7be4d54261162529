/*
 * Registers the library views and the types their properties and ids use with the QML engine's
 * type system. It has to run before QML that imports the module is loaded.
 */
#include "libraryview/libraryview-registration.h"

#include "libraryview/librarynavigator.h"
#include "libraryview/librarysearch.h"
#include "libraryview/libraryview.h"

#include "navigation/entity.h"
#include "navigation/entitysource.h"

#include "entry/qmlcollectionwrapper.h"
#include "entry/qmldocumentwrapper.h"
#include "entry/qmlentrywrapper.h"

#include <QQmlEngine>

void registerLibraryViewQmlTypes()
{
    namespace navigation = pefm::libs::navigation;
    navigation::registerNavigationTypes();
    // The ids travel through QML as opaque values; the kinds of document source are read as
    // EntitySource.Calendar and so on.
    qmlRegisterTypesAndRevisions<navigation::EntityId, navigation::NavigationId>("com.corvantine",
                                                                                 1);
    // A namespace's meta object offers only its enumerations, so QML can read the values, and an
    // attempt to create an EntitySource reports the given text.
    qmlRegisterUncreatableMetaObject(navigation::staticMetaObject, "com.corvantine", 1, 0,
                                     "EntitySource",
                                     QStringLiteral("EntitySource only holds the source kinds"));
    entry::Id::qmlRegister();
    qRegisterMetaType<QList<entry::Id>>();
    // Anonymous types can be used through properties and return values, but QML can neither name
    // nor create them. LibraryView's library and currentDirectory properties have such types.
    qmlRegisterAnonymousType<pefm::libs::library::Library>("com.corvantine", 1);
    qmlRegisterAnonymousType<Collection>("com.corvantine", 1);
    // The library hands entries to QML through their wrappers.
    qmlRegisterAnonymousType<QmlEntryWrapper>("com.corvantine", 1);
    qmlRegisterAnonymousType<QmlDocumentWrapper>("com.corvantine", 1);
    qmlRegisterAnonymousType<QmlCollectionWrapper>("com.corvantine", 1);
    // LibraryView can be created too, but its own updateEntries only logs a warning; the two types
    // below compute lists.
    qmlRegisterType<LibraryView>("com.corvantine", 1, 0, "LibraryView");
    qmlRegisterType<LibraryNavigator>("com.corvantine", 1, 0, "LibraryNavigator");
    qmlRegisterType<LibrarySearch>("com.corvantine", 1, 0, "LibrarySearch");
}
