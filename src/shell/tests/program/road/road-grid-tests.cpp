// The library's grid in the program that tools/run started, with a library larger than the
// window: it opens at its top, a scroll bar shows where the view is among the folders and
// documents, and it comes back where it was when a document opened from it closes.

#include <QDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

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

// The middle of the first card of the grid's left column that shows whole, from the grey
// lines of its top and bottom edges: a click on a card cut by the view's edge scrolls it
// into view, as it should, and the grid would then come back where that click took it.
std::optional<QPoint> wholeCardIn(const QImage &shown)
{
    constexpr int gridTop = 160;
    constexpr int cardHeight = 271;
    const QRect across(210, 0, 170, 1);
    std::vector<int> edges;
    for (int y = gridTop; y < shown.height(); ++y) {
        const bool edge = pixelsDarkerThan(shown, across.translated(0, y), 215) == across.width();
        // An edge may be two rows thick.
        if (edge && (edges.empty() || edges.back() < y - 4))
            edges.push_back(y);
    }
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        if (std::abs(edges[i + 1] - edges[i] - cardHeight) <= 6)
            return QPoint(297, (edges[i] + edges[i + 1]) / 2);
    }
    return std::nullopt;
}

// Started and paired; true once the folders' first row shows. The library is not the empty
// one that pair() waits for.
bool startWithFolders(XInput &x, RoadSession &road)
{
    if (!road.start())
        return false;
    const QString code = road.program().code();
    if (code.isEmpty()) {
        ADD_FAILURE() << "no code printed\n" << road.output();
        return false;
    }
    typeCode(x, road.window, code);
    const bool shown
        = waitForTitle(x, road.window.id, QStringLiteral("Corvantine"))
        && windowtest::waitFor(
              [&] { return pixelsDarkerThan(grabWindow(road.window), kFirstFolderRow, 215) > 100; },
              30000);
    if (!shown)
        ADD_FAILURE() << "no folders shown\n" << road.output();
    return shown;
}

TEST_F(RoadGrid, ALargeLibraryOpensAtItsTopWithAScrollBar)
{
    placeLibrary(libraryRoot(home.path()), 500, 3);
    RoadSession road(x, home.path());
    ASSERT_TRUE(startWithFolders(x, road));
    // Away from the tiles, which light up under the pointer.
    x.moveTo(road.onScreen(QPoint(80, 700)));
    // A library of 500 folders may still be loading after its first row shows.
    const auto top
        = compareWhenShown(road.window, QStringLiteral("road-grid-large-library.png"), 60000);
    EXPECT_LT(top.share, 0.01) << top.describe();
    EXPECT_GT(pixelsDarkerThan(top.shown, kScrollBarStrip, 215), 100)
        << "no scroll bar at the grid's edge";
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// Where the grid stood when a document opened from it is where it comes back when the
// document closes: at its top with its row of folders, and scrolled down among documents
// further on, not past its folder row nor at its top.
TEST_F(RoadGrid, TheGridComesBackWhereItWasWhenADocumentCloses)
{
    placeLibrary(libraryRoot(home.path()), 5, 40);
    RoadSession road(x, home.path());
    ASSERT_TRUE(startWithFolders(x, road));

    const struct
    {
        const char *name;
        int wheelNotches;
    } rows[] = {
        {"at the top", 0},
        {"scrolled", 3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Away from the tiles, which light up under the pointer.
        const QPoint aside = road.onScreen(QPoint(80, 700));
        x.moveTo(aside);
        const QImage before = waitForSteady(road.window, 1500);
        if (row.wheelNotches > 0) {
            x.wheel(road.onScreen(QPoint(700, 500)), row.wheelNotches);
            x.moveTo(aside);
            ASSERT_FALSE(waitForChange(road.window, before, 0.01, 10000).isNull()) << "no scroll";
        }
        const QImage shown = waitForSteady(road.window, 1500);
        ASSERT_FALSE(shown.isNull());
        const QString pictures
            = QDir(QCoreApplication::applicationDirPath())
                  .filePath(QStringLiteral("corvantine-road-grid-%1-%2.png").arg(row.wheelNotches));
        shown.save(pictures.arg(QStringLiteral("shown")));
        const std::optional<QPoint> card = wholeCardIn(shown);
        ASSERT_TRUE(card) << "no card shows whole";
        x.doubleClick(road.onScreen(*card));
        ASSERT_TRUE(windowtest::waitFor(
            [&] { return x.title(road.window.id).startsWith(QStringLiteral("Corvantine - ")); },
            30000))
            << x.title(road.window.id).toStdString() << "\n"
            << road.output();
        ASSERT_FALSE(waitForSteady(road.window, 1000).isNull());
        ASSERT_TRUE(road.closeDocument()) << road.output();
        x.moveTo(aside);
        const QImage back = waitForSteady(road.window, 1500);
        back.save(pictures.arg(QStringLiteral("back")));
        // Above the card that was opened, which may show selected now.
        const QRect above(190, 100, 1070, 200);
        EXPECT_LT(differingShare(back.copy(above), shown.copy(above)), 0.01)
            << "the grid came back elsewhere";
    }
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
