// The item inspector of the main window as a developer uses it: in a build for developers,
// Ctrl+Shift+I switches it on (a notice says so) and a right click on an item opens its
// panel, in a window of its own; the shipped program answers neither. The notice's picture is
// committed beside the tests (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites it), the
// panel's is kept beside the test executable: it shows object addresses, new each run.

#include "window-program.h"

#include "testsupport/fixtures.h"

#include <QTest>

#include <gtest/gtest.h>

// Last: it brings Xlib's macros.
#include "window-x11.h"

namespace {

using namespace windowtest;

// On the login wizard, which a fresh home shows.
const QPoint kWizardItem(635, 437);

std::optional<XWindowInfo> inspectorWindow(XInput &x)
{
    for (const XWindowInfo &info : x.topLevelWindows()) {
        if (info.title == QStringLiteral("Item Inspector"))
            return info;
    }
    return std::nullopt;
}

TEST(CorvantineWindowInspector, TheShortcutOpensTheInspectorOfADeveloperBuild)
{
    struct Row
    {
        const char *name;
        QString program;
        bool inspects;
    };
    const std::vector<Row> rows = {
        {"developer_build", QStringLiteral(QZ_CORVANTINE_DEBUGUI_PROGRAM), true},
        {"shipped_build", QStringLiteral(QZ_CORVANTINE_PROGRAM), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::TempDir home;
        XInput x;
        ASSERT_TRUE(x.isReady());
        ProgramRun program(Launch {row.program, {}, false, {}}, home.path(), {});
        const auto window = program.waitForWindow();
        ASSERT_TRUE(window) << program.output().toStdString();
        const QImage before = waitForSteady(*window);
        ASSERT_FALSE(before.isNull());

        x.focus(window->id);
        x.pressChord({XK_Control_L, XK_Shift_L}, XK_i);
        const QImage switchedOn
            = waitForChange(*window, before, 0.0005, row.inspects ? 15000 : 5000);
        if (row.inspects) {
            ASSERT_FALSE(switchedOn.isNull()) << "no notice";
            const auto notice = compareWithReference(switchedOn, "item-tree-switched-on.png");
            EXPECT_LT(notice.share, 0.01) << notice.describe();
        } else {
            EXPECT_TRUE(switchedOn.isNull()) << "the window changed";
        }

        x.click(window->position + kWizardItem, 3);
        const bool opened = windowtest::waitFor([&] { return inspectorWindow(x).has_value(); },
                                                row.inspects ? 30000 : 5000);
        EXPECT_EQ(opened, row.inspects);
        if (opened) {
            const XWindowInfo panel = *inspectorWindow(x);
            const QImage shown = waitForSteady(
                ShownWindow {panel.geometry.size(), panel.geometry.topLeft(), panel.id});
            shown.save(QDir(QCoreApplication::applicationDirPath())
                           .filePath(QStringLiteral("corvantine-inspector-panel.png")));
        }
        EXPECT_EQ(program.terminate(), 0) << program.output().toStdString();
    }
}

} // namespace
