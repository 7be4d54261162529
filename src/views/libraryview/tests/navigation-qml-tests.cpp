// The navigation ids and the document source kinds as QML sees them: an id keeps its text
// through a QML property of its value type, a list of ids is a sequence, and the source
// kinds are reached through EntitySource.

#include "libraryview/libraryview-registration.h"

#include "navigation/entity.h"
#include "navigation/entitysource.h"

#include "testsupport/qstring-print.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

namespace {

using pefm::libs::navigation::EntityId;
using pefm::libs::navigation::NavigationId;
using pefm::libs::navigation::SourceType;

// Values go in from C++ as a QVariant and come back both by reading the property and through a QML
// function, so a type that QML could not carry would fail on one of the two ways.
TEST(NavigationQml, IdsAndSourceKindsPassThroughQml)
{
    // Must come before the component is created, since its import and its entityId and
    // navigationId properties need the registered types.
    registerLibraryViewQmlTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQml
import com.corvantine 1.0
QtObject {
    property entityId entity
    property navigationId place
    property var ids: []
    readonly property var kinds: [EntitySource.Raw, EntitySource.Simple, EntitySource.Integration,
                                  EntitySource.Calendar, EntitySource.Practica, EntitySource.Any]
    function count() { return ids.length }
    function second() { return ids[1] }
    function copy() { return entity }
}
)",
                      QUrl());
    // The pointer owns the created object and, being declared after the engine, destroys it first.
    // A mistake in the QML text gives null here, and the assertion prints the component's errors.
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();

    object->setProperty("entity", QVariant::fromValue(EntityId(QStringLiteral("a/b"))));
    object->setProperty("place", QVariant::fromValue(NavigationId(QStringLiteral("drive"))));
    EXPECT_EQ(object->property("entity").value<EntityId>(), EntityId(QStringLiteral("a/b")));
    EXPECT_EQ(object->property("place").value<NavigationId>(),
              NavigationId(QStringLiteral("drive")));
    // QML functions without declared types return a QVariant to C++, so the result is fetched as
    // one and then converted to EntityId.
    QVariant copied;
    QMetaObject::invokeMethod(object.get(), "copy", Q_RETURN_ARG(QVariant, copied));
    EXPECT_EQ(copied.value<EntityId>(), EntityId(QStringLiteral("a/b")));

    // The property is a plain var, so length and indexing work only if QML treats the list as a
    // sequence. Indexes start at 0: ids[1] of x, y is y.
    object->setProperty("ids",
                        QVariant::fromValue(QList<EntityId> {EntityId(QStringLiteral("x")),
                                                             EntityId(QStringLiteral("y"))}));
    QVariant count;
    QVariant second;
    QMetaObject::invokeMethod(object.get(), "count", Q_RETURN_ARG(QVariant, count));
    QMetaObject::invokeMethod(object.get(), "second", Q_RETURN_ARG(QVariant, second));
    EXPECT_EQ(count.toInt(), 2);
    EXPECT_EQ(second.value<EntityId>(), EntityId(QStringLiteral("y")));

    const QVariantList kinds = object->property("kinds").toList();
    const QList<SourceType> expected {SourceType::Raw,         SourceType::Simple,
                                      SourceType::Integration, SourceType::Calendar,
                                      SourceType::Practica,    SourceType::Any};
    // The loop indexes both lists by the size of kinds, so unequal sizes must stop the test here.
    // The enumerators arrive from QML as numbers and are compared as int.
    ASSERT_EQ(kinds.size(), expected.size());
    for (qsizetype index = 0; index < kinds.size(); ++index)
        EXPECT_EQ(kinds[index].toInt(), int(expected[index])) << index;
}

} // namespace
