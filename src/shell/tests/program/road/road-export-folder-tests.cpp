// The export dialog's folder chooser in the program that tools/run started from a fresh home:
// "Choose..." opens in the documents folder that the dialog shows, which such a home has not
// got yet, and not in the folder the program was started from.

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using namespace windowtest;

class RoadExportFolder : public RoadHome
{ };

// The export dialog's "Choose...", and the rows of the chooser it opens.
const QPoint kChooseFolderButton(794, 589);
const QRect kChooserRows(356, 322, 558, 250);

TEST_F(RoadExportFolder, ChooseOpensInTheDocumentsFolderTheDialogShows)
{
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    ASSERT_FALSE(road.createNotebook(QStringLiteral("Exported")).isEmpty());
    ASSERT_TRUE(waitForCard(road.window, kFirstCell));
    const QImage library = grabWindow(road.window);
    x.click(road.onScreen(kFirstCell));
    x.pressChord({XK_Control_L}, XK_e);
    const QImage asking = waitForChange(road.window, library, 0.2, 30000);
    ASSERT_FALSE(asking.isNull()) << "no export dialog\n" << road.output();
    ASSERT_FALSE(clickAndSettle(x, road.window, kChooseFolderButton, 0.01).isNull())
        << "no folder chooser";
    // The documents folder of a fresh home holds nothing: no rows. The folder the program was
    // started from (the test's) holds the build's folders.
    const QImage chooser = waitForSteady(road.window, 1000);
    EXPECT_EQ(pixelsDarkerThan(chooser, kChooserRows, 128), 0)
        << "the chooser lists another folder";
    EXPECT_TRUE(QDir(home.filePath(QStringLiteral("Documents"))).exists());
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
