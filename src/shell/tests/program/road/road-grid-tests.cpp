// The library's grid in the program that tools/run started, with a library larger than the
// window: it opens at its top, and a scroll bar shows where the view is among the folders
// and documents.

#include <QDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using namespace windowtest;

class RoadGrid : public RoadHome
{ };

// Folders named by their numbers and documents, as a library that grew over the years has them.
void placeLibrary(const QString &root, int folders, int documents)
{
    QDir().mkpath(root);
    for (int n = 0; n < folders; ++n)
        storeFolder(root, QUuid::createUuid().toString(QUuid::WithoutBraces), QString::number(n));
    for (int n = 0; n < documents; ++n) {
        StoredDocument document;
        document.name = QStringLiteral("Document %1").arg(n);
        document.lastModified = 1700000000000 + qint64(n) * 60000;
        storeDocument(root, document);
    }
}

// The strip along the grid's right edge, where its scroll bar runs.
const QRect kScrollBarStrip(1247, 160, 6, 600);
// The first row of folder tiles, at the grid's top.
const QRect kFirstFolderRow(190, 160, 1070, 76);

TEST_F(RoadGrid, ALargeLibraryOpensAtItsTopWithAScrollBar)
{
    placeLibrary(libraryRoot(home.path()), 500, 3);
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    // The library is not the empty one that pair() waits for.
    const QString code = road.program().code();
    ASSERT_FALSE(code.isEmpty()) << road.output();
    typeCode(x, road.window, code);
    ASSERT_TRUE(waitForTitle(x, road.window.id, QStringLiteral("Corvantine")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pixelsDarkerThan(grabWindow(road.window), kFirstFolderRow, 215) > 100; },
        30000))
        << road.output();
    // Away from the tiles, which light up under the pointer.
    x.moveTo(road.onScreen(QPoint(80, 700)));
    const auto top = compareWithReference(waitForSteady(road.window, 1500),
                                          QStringLiteral("road-grid-large-library.png"));
    EXPECT_LT(top.share, 0.01) << top.describe();
    EXPECT_GT(pixelsDarkerThan(top.shown, kScrollBarStrip, 215), 100)
        << "no scroll bar at the grid's edge";
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
