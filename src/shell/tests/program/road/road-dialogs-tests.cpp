// Dialogs over the library in the program that tools/run started from a fresh home: the
// bar's buttons stay in their places under a dialog, dimmed with the rest of the window,
// instead of going while the dialog is up and coming back after it.

#include <QTest>

#include <gtest/gtest.h>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using namespace windowtest;

class RoadDialogs : public RoadHome
{ };

// The library bar's Notebook, Folder, Jotleafs and Import buttons.
const QRect kLibraryBarButtons(190, 44, 430, 40);

TEST_F(RoadDialogs, TheLibraryBarsButtonsStayUnderTheNamingDialog)
{
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QImage library = waitForSteady(road.window, 1000);
    ASSERT_FALSE(library.isNull());
    // The buttons' labels, dark on the buttons and still dark under the dialog's dimming.
    const int labels = pixelsDarkerThan(library, kLibraryBarButtons, 110);
    ASSERT_GT(labels, 200);
    const QImage asking = openModalDialog(x, road.window, kRoadNotebookButton);
    ASSERT_FALSE(asking.isNull()) << "no naming dialog\n" << road.output();
    const QImage dimmed = waitForSteady(road.window, 500);
    dimmed.save(QDir(QCoreApplication::applicationDirPath())
                    .filePath(QStringLiteral("corvantine-road-dialog-over-bar.png")));
    EXPECT_GT(pixelsDarkerThan(dimmed, kLibraryBarButtons, 110), labels * 8 / 10)
        << "the bar's buttons went under the dialog";
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
