// Every public component of "ark.controls" is created with its default properties in a real
// window, with no QML warning; a page of them is drawn and compared with the committed
// reference (tests/window/data/ark-controls-page.png, checked by eye; QZ_UPDATE_REFERENCES=1
// rewrites it). Every icon is drawn too, on a sheet with its name under it.

#include "ark/controls/register.h"
#include "ark/tokens/settings.h"

#include "testsupport/qml-window.h"
#include "testsupport/qstring-print.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Both lists keep the order of the qmldir. The singletons are compared with an ordered list, and
// the page of controls is laid out in component order, so reordering the qmldir changes the
// picture.
struct ControlsModule
{
    QStringList components;
    QStringList singletons;
};

// Tells entries apart by their word count. "singleton Foo 1.0 Foo.qml" has four words and yields
// Foo from the second; "Foo 1.0 Foo.qml" has three and yields Foo from the first. A two-word line
// such as "module ark.controls" matches neither branch. "internal Foo Foo.qml" also has three
// words, hence the explicit test for it. Files under details/ are left out of both lists.
ControlsModule readQmldir()
{
    ControlsModule module;
    QFile qmldir(":/ark-imports/ark/controls/qmldir");
    // The fatal ASSERT macros return without a value, so they cannot be used in a function that
    // returns one. If the open fails, both lists stay empty.
    EXPECT_TRUE(qmldir.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(qmldir.readAll()).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        if (parts.size() == 4 && parts[0] == "singleton" && !parts[3].startsWith("details/"))
            module.singletons.append(parts[1]);
        else if (parts.size() == 3 && parts[0] != "internal" && !parts[2].startsWith("details/"))
            module.components.append(parts[0]);
    }
    return module;
}

// Gives each test its own engine and warning collector, so types loaded and messages printed in
// one test do not reach the next. The token settings are reached through a static instance
// instead, so a test that changes them has to put them back.
class ArkControlsQml : public testing::Test
{
protected:
    void SetUp() override
    {
        // Made before the engine and dropped after it, so that it exists for the engine's whole
        // life, including its set-up.
        warnings = std::make_unique<qztest::QmlWarnings>();
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath("qrc:/qt/qml");
        ark::setupDesignSystem(engine.get());
    }
    void TearDown() override
    {
        // The objects made by create() must be gone by now, since they need their engine. The
        // tests hold them in local variables, which die before TearDown() runs.
        engine.reset();
        warnings.reset();
    }

    // Compiles and instantiates qml in one go and hands ownership to the caller. On an error it
    // records a non-fatal failure with the QML messages and returns null, so callers still have to
    // assert the result before using it.
    std::unique_ptr<QObject> create(const QByteArray &qml)
    {
        QQmlComponent component(engine.get());
        // Nothing needs to exist at this URL: it is the base for relative paths and the file name
        // shown in error messages.
        component.setData(qml, QUrl("qrc:/ark-controls-test.qml"));
        std::unique_ptr<QObject> object(component.create());
        if (!object)
            ADD_FAILURE() << component.errorString().toStdString();
        return object;
    }

    std::unique_ptr<qztest::QmlWarnings> warnings;
    std::unique_ptr<QQmlEngine> engine;
};

TEST_F(ArkControlsQml, EveryComponentCreatesWithoutWarnings)
{
    const ControlsModule module = readQmldir();
    // A pinned count: adding or removing a public component fails here until the number is changed
    // on purpose. It also stops an empty list from passing the loop below without testing
    // anything.
    ASSERT_EQ(module.components.size(), 58);
    ASSERT_EQ(module.singletons,
              QStringList({"Sidebar", "Toolbar", "TooltipPositioner", "Values"}));
    for (const QString &name : module.components) {
        // Drops what was printed earlier, so that whatever is taken below belongs to this
        // component.
        warnings->take();
        const QByteArray qml = "import QtQuick\nimport ark.controls as ArkControls\n"
                               "Item { width: 400; height: 300\n ArkControls."
            + name.toUtf8() + " {}\n}\n";
        auto object = create(qml);
        // A component that cannot be created ends the whole test, while one that only prints
        // warnings is reported and the loop goes on.
        ASSERT_TRUE(object) << name.toStdString();
        // Runs work the component queued while it was being created, so that warnings from it are
        // caught as well.
        QCoreApplication::processEvents();
        const QStringList printed = warnings->take();
        EXPECT_TRUE(printed.isEmpty())
            << name.toStdString() << ": " << printed.join("\n").toStdString();
    }
    for (const QString &name : module.singletons) {
        warnings->take();
        // A singleton cannot be written with braces like a component. Reading it into a var
        // property makes the engine create it, and the value converts to a non-null QObject
        // pointer only if the name gave a real object.
        auto object = create("import QtQml\nimport ark.controls as ArkControls\n"
                             "QtObject { property var value: ArkControls."
                             + name.toUtf8() + " }\n");
        ASSERT_TRUE(object) << name.toStdString();
        EXPECT_TRUE(object->property("value").value<QObject *>()) << name.toStdString();
        const QStringList printed = warnings->take();
        EXPECT_TRUE(printed.isEmpty())
            << name.toStdString() << ": " << printed.join("\n").toStdString();
    }
}

TEST_F(ArkControlsQml, NativeTypesAndSingletons)
{
    // Each property holds the result of one check, worked out in QML, where identity and type
    // names can be tested as a user of the module sees them. The declaration order does not
    // matter: utilsDiffer reads first and second from further down, and its binding runs again
    // when they are set.
    auto object = create(R"(
import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens
Item {
    property ArkControls.arkImageInfo info
    property bool sameProvider: ArkControls.ArkImageDataProvider === ArkControls.ArkImageDataProvider
    property bool sameRules: ArkControls.TextRules === ArkControls.TextRules
    property bool utilsDiffer: first !== second
    property int policy: ArkTokens.Settings.textRulesPolicy
    property bool landscape: ArkTokens.Settings.landscape
    property string resolved: ArkControls.ArkImageDataProvider.resolveImageInfo(
        "qrc:/ark/icons/x", false, "#2c2826", "#2c2826").source
    property int radiusMax: ArkTokens.Style.radius.max
    property string buttonIdle: ArkTokens.Button.primary.background.idle.fill
    property int portraitSmall: ArkTokens.Style.margin.portrait.horizontal.small
    property int landscapeSmall: ArkTokens.Style.margin.landscape.horizontal.small
    property ArkControls.Utils first: ArkControls.Utils {}
    property ArkControls.Utils second: ArkControls.Utils {}
    ArkControls.TooltipBox { id: box; border.width: 2 }
    property real borderWidth: box.border.width
}
)");
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->property("sameProvider").toBool());
    EXPECT_TRUE(object->property("sameRules").toBool());
    EXPECT_TRUE(object->property("utilsDiffer").toBool());
    EXPECT_EQ(object->property("policy").toInt(), 0);
    EXPECT_FALSE(object->property("landscape").toBool());
    // The qrc: prefix has become a resource path, and both colours are spelled with their alpha,
    // so #2c2826 is ff2c2826. The leading 13 equals the number of characters in ":/ark/icons/x".
    EXPECT_EQ(object->property("resolved").toString(),
              "image://ArkImageProvider/13,:/ark/icons/x0,24,24,ff2c2826,ff2c2826");
    EXPECT_EQ(object->property("radiusMax").toInt(), 79992);
    EXPECT_EQ(object->property("buttonIdle").toString(), "#2c2826");
    EXPECT_EQ(object->property("portraitSmall").toInt(), 16);
    EXPECT_EQ(object->property("landscapeSmall").toInt(), 24);
    EXPECT_EQ(object->property("borderWidth").toDouble(), 2.0);
    // The value type cannot be made by QML itself.
    QQmlComponent refused(engine.get());
    // Uses its own component instead of create(), which would record the expected error as a
    // failure.
    refused.setData("import ark.controls\nArkImageInfo {}", QUrl("qrc:/refused.qml"));
    EXPECT_EQ(refused.create(), nullptr);
    // Tokens follow the debug colour table while debug colours are on.
    ark::tokens::Settings::instance()->setDebugColorMap({{"#2c2826", "#ff00ff"}});
    ark::tokens::Settings::instance()->setUsingDebugColors(true);
    // The same object is read again without being recreated, so this also proves that the binding
    // is notified of the switch. A mismatch must not end the test here, or the settings below
    // would not be restored.
    EXPECT_EQ(object->property("buttonIdle").toString(), "#ff00ff");
    ark::tokens::Settings::instance()->setUsingDebugColors(false);
    ark::tokens::Settings::instance()->setDebugColorMap({});
}

TEST_F(ArkControlsQml, PageOfControlsMatchesTheReference)
{
    const ControlsModule module = readQmldir();
    QByteArray delegates;
    for (const QString &name : module.components) {
        // The inner item clips, so a component larger than its 178 by 88 cell cannot paint over
        // its neighbours.
        delegates += "Rectangle { width: 190; height: 110; color: 'transparent'; border.color: "
                     "'#d2cabc'\n"
                     "  Text { x: 4; y: 2; text: '"
            + name.toUtf8()
            + "'; font.pixelSize: 10; color: '#584f4b' }\n"
              "  Item { x: 6; y: 16; width: 178; height: 88; clip: true\n"
              "    ArkControls."
            + name.toUtf8() + " { } } }\n";
    }
    // The window is sized for the pinned count. Inside the margins 1174 pixels are left, enough
    // for six cells (6 * 190 + 5 * 2 = 1150), so 58 components take ten rows: 10 * 110 + 9 * 2 =
    // 1118 of the 1134 available. The grid is full at 60; an eleventh row would be cut off.
    auto object = create("import QtQuick\nimport ark.controls as ArkControls\n"
                         "import ark.tokens as ArkTokens\n"
                         "Window { width: 1190; height: 1150; visible: true; color: "
                         "ArkTokens.Style.idle.bg.primary\n"
                         " Flow { anchors.fill: parent; anchors.margins: 8; spacing: 2\n"
                         + delegates + " } }\n");
    ASSERT_TRUE(object);
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Keeps the event loop running after the first exposure, so that later frames and short timers
    // are done before the grab.
    QTest::qWait(300);
    const QImage page = window->grabWindow();
    ASSERT_FALSE(page.isNull());
    // The directory macro has to be a quoted string, because it is joined to the file name as
    // adjacent literals.
    EXPECT_TRUE(qztest::matchesReference(
        page, QStringLiteral(QZ_ARK_REFERENCE_DIR "/ark-controls-page.png")));
}

TEST_F(ArkControlsQml, IconSheetMatchesTheReference)
{
    // The sheet follows this list, so adding, removing or reordering a name changes the picture
    // and calls for a new reference.
    QFile list(QStringLiteral(QZ_ARK_SOURCE_DIR "/icons.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    QStringList names;
    for (const QByteArray &line : list.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            names.append(QString::fromUtf8(line.trimmed()));
    }
    // The names are pasted into a script array: a and b become ["a", "b"], so a name must not
    // contain a quote or backslash. Sixteen columns of 72 pixels plus the offset of 4 make 1156 of
    // the 1160 wide window, and 18 rows of 64 make 1156 of its 1170, which gives room for 288
    // icons.
    auto object
        = create("import QtQuick\nimport ark.controls as ArkControls\n"
                 "import ark.tokens as ArkTokens\n"
                 "Window { width: 1160; height: 1170; visible: true; color: "
                 "ArkTokens.Style.idle.bg.primary\n"
                 " property var names: [\""
                 + names.join("\", \"").toUtf8()
                 + "\"]\n"
                   " Grid { x: 4; y: 4; columns: 16; Repeater { model: names\n"
                   "  Item { width: 72; height: 64\n"
                   "   ArkControls.Icon { anchors.horizontalCenter: parent.horizontalCenter;"
                   " y: 6; size: 32; color: ArkTokens.Style.idle.text.primary;"
                   " source: 'qrc:/ark/icons/' + modelData }\n"
                   "   Text { anchors.bottom: parent.bottom; anchors.bottomMargin: 6; width: "
                   "parent.width; horizontalAlignment: Text.AlignHCenter; elide: "
                   "Text.ElideMiddle; text: modelData; font.pixelSize: 8; color: '#584f4b' }"
                   " } } } }\n");
    ASSERT_TRUE(object);
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(300);
    // Covers everything printed since SetUp(), as nothing was taken earlier in this test.
    EXPECT_TRUE(warnings->take().isEmpty());
    EXPECT_TRUE(qztest::matchesReference(
        window->grabWindow(), QStringLiteral(QZ_ARK_REFERENCE_DIR "/ark-icon-sheet.png")));
}

} // namespace
