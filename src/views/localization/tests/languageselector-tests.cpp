/*
 * Creates the QML language selector on a real LanguageSettings and drives it through one choice.
 * The settings go in as an initial property; the test then reads the rows, triggers the German one
 * and checks that both the settings and the row's checked state follow.
 */
#include "localization/languagesettings.h"

#include "ark/controls/register.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

// Declared outside the anonymous namespace, since inside it the name would mean another function,
// local to this file.
void qml_register_types_pefm_libs_localization();

namespace {

using pefm::libs::localization::LanguageSettings;

TEST(LanguageSelector, ShowsTheOfferedLanguagesAndActivatesTheChosenOne)
{
    qml_register_types_pefm_libs_localization();
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    ark::setupDesignSystem(&engine);
    // Declared before the view, which refers to it, and therefore destroyed after it.
    LanguageSettings settings;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport pefm.libs.localization\n"
                      "LanguageSelector { width: 300 }",
                      QUrl("qrc:/selector-test.qml"));
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{"languageSettings", QVariant::fromValue(static_cast<QObject *>(&settings))}}));
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto *view = qobject_cast<QQuickItem *>(object.get());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->property("count").toInt(), 4);
    // The rows are the delegates in model order; the German one activates German.
    QQuickItem *contentItem = view->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(contentItem);
    QQuickItem *german = nullptr;
    for (QQuickItem *row : contentItem->childItems()) {
        if (row->property("text").toString() == "Deutsch")
            german = row;
        if (row->property("text").toString() == "English") {
            EXPECT_TRUE(row->property("checked").toBool());
        }
    }
    ASSERT_TRUE(german);
    // Emits the row's signal directly, so neither a window nor a mouse event is needed.
    QMetaObject::invokeMethod(german, "clicked");
    EXPECT_EQ(settings.languageCode().toStdString(), "de");
    EXPECT_TRUE(german->property("checked").toBool());
}

} // namespace
