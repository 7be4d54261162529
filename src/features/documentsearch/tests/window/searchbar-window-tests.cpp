// The document's search bar in a real window: its field stays where it is whatever the
// counter beside it says, from nothing to "No results" to a count of six digits.

#include "documentsearch/documentsearch-registration.h"

#include "sceneview/qmltypes.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SearchBarWindow, TheFieldStaysPutAsTheCounterWidens)
{
    sceneview::registerViewQmlTypes();
    registerDocumentSearchQmlTypes();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import client.documentsearch
Window {
    width: 1270
    height: 200
    visible: true
    DocumentSearchBar { objectName: "bar"; width: parent.width }
})",
                      QUrl(QStringLiteral("qrc:/searchbar-window-test.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    auto *field = root->findChild<QQuickItem *>(QStringLiteral("searchField"));
    auto *counter = root->findChild<QQuickItem *>(QStringLiteral("searchResultCounter"));
    ASSERT_TRUE(field && counter);
    const auto fieldLeft = [&] { return field->mapToScene(QPointF(0, 0)).x(); };

    const double shown = fieldLeft();
    for (const char *text : {"No results", "1 of 6", "100000 of 100000"}) {
        SCOPED_TRACE(text);
        const double before = counter->width();
        counter->setProperty("text", QString::fromLatin1(text));
        ASSERT_TRUE(QTest::qWaitFor([&] { return counter->width() != before; }, 5000));
        // The row lays its items out anew before the next frame; now, for the test.
        QMetaObject::invokeMethod(field->parentItem(), "forceLayout");
        EXPECT_EQ(fieldLeft(), shown);
    }
}

} // namespace
