// What a screen reader is told of the program's controls where Qt tells it otherwise: the
// languages of the settings as a choice of one, and the password prompt's field by its name.

#include "toldquickitems.h"
#include "window-support.h"

#include "libraryview/libraryview-registration.h"

#include "testsupport/qstring-print.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <gtest/gtest.h>

namespace {

// With `languageCode` at "en" and the codes "en" and "de", the selector has English as the current
// choice and Deutsch as the other. The prompt is exposed by an alias so that the test can open it.
QByteArray toldWindowQml()
{
    return R"(
import QtQuick
import QtQuick.Controls
import client.desktop.navigator
import pefm.libs.localization as Localization

ApplicationWindow {
    width: 900; height: 600; visible: true; color: "white"

    property alias prompt: prompt

    QtObject {
        id: languages
        property var availableLanguageCodes: ["en", "de"]
        property string languageCode: "en"
        function getLanguageDisplayName(code) { return code === "en" ? "English" : "Deutsch" }
    }
    Localization.LanguageSelector {
        width: 300
        languageSettings: languages
    }
    PasswordPrompt { id: prompt }
}
)";
}

struct Told
{
    QAccessible::Role role;
    QString name;
    bool checked;
    // `QList::contains` needs this; role, name and checked state must all agree for a match.
    bool operator==(const Told &) const = default;
};

// Walks the accessible tree depth first, parents before children. An invisible object is left out
// but its children are still visited, and an object that is no Quick item, such as the window at
// the top, is only passed through.
void collectShown(QAccessibleInterface *object, QList<Told> &found)
{
    // An interface may have no child at an index, or outlive the object it speaks for.
    if (!object || !object->isValid())
        return;
    const QAccessible::State state = object->state();
    if (!state.invisible && object->object() && object->object()->isQuickItemType())
        found.append({object->role(), object->text(QAccessible::Name), bool(state.checked)});
    for (int i = 0; i < object->childCount(); ++i)
        collectShown(object->child(i), found);
}

// Gives one entry per object for failure messages, for example: role 0x2d "English" checked;
std::string describe(const QList<Told> &objects)
{
    std::string text;
    for (const Told &told : objects) {
        // Name and mark go in with one `arg` call, so a "%3" inside a name is not taken for a
        // placeholder.
        text += QStringLiteral("role 0x%1 \"%2\"%3; ")
                    .arg(int(told.role), 0, 16)
                    .arg(told.name, told.checked ? QStringLiteral(" checked") : QString())
                    .toStdString();
    }
    return text;
}

TEST(ToldQuickItems, LanguagesAreAChoiceOfOneAndThePasswordFieldIsNamed)
{
    // As when a screen reader runs, before the window's items are made.
    static const bool installed = [] {
        // The static makes this run once per process, even when the test is repeated.
        installToldQuickItems();
        registerLibraryViewQmlTypes();
        return true;
    }();
    Q_UNUSED(installed);
    QPlatformAccessibility *platform
        = QGuiApplicationPrivate::platformIntegration()->accessibility();
    ASSERT_TRUE(platform);
    // Switched on before the window is made; the inner block then destroys window and engine
    // before it is switched off.
    platform->setActive(true);
    {
        QQmlEngine engine;
        const std::unique_ptr<QObject> root
            = shelltest::showWindow(engine, toldWindowQml(), QStringLiteral("told.qml"));
        ASSERT_TRUE(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QObject *prompt = root->property("prompt").value<QObject *>();
        ASSERT_TRUE(prompt);
        // Functions written in QML take their arguments as QVariant, hence the wrapping.
        QMetaObject::invokeMethod(prompt, "ask", Q_ARG(QVariant, QStringLiteral("Enter password")),
                                  Q_ARG(QVariant, QStringLiteral("Open")), Q_ARG(QVariant, {}));
        auto *field = root->findChild<QQuickItem *>(QStringLiteral("passwordPromptField"));
        ASSERT_TRUE(field);
        // `collectShown` skips what is invisible, so the tree is read only once the prompt is open
        // and its field has the focus.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return field->isVisible() && field->hasActiveFocus(); }, 10000));

        QList<Told> shown;
        collectShown(QAccessible::queryAccessibleInterface(window), shown);
        const Told wanted[] = {
            {QAccessible::RadioButton, QStringLiteral("English"), true},
            {QAccessible::RadioButton, QStringLiteral("Deutsch"), false},
            {QAccessible::EditableText, QStringLiteral("Password"), false},
        };
        // Order and further items do not matter here, only that each wanted entry is somewhere in
        // the tree.
        for (const Told &told : wanted)
            EXPECT_TRUE(shown.contains(told))
                << told.name.toStdString() << " is not told so: " << describe(shown);
        // A language told as a check box, even beside the right radio buttons, fails here.
        for (const Told &told : shown)
            EXPECT_NE(told.role, QAccessible::CheckBox) << describe(shown);
    }
    platform->setActive(false);
}

} // namespace
