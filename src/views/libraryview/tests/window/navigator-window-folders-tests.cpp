// A folder of many folders in the navigator's window: only the folder rows in view have
// tiles, and the tiles that scrolling hands from one folder to another still take the
// keyboard, the selection and dropped documents for the folder they show.

#include "navigator-window-fixture.h"

#include <QQuickItem>
#include <QTest>

namespace {

using namespace navigatorwindowtest;
using libraryviewtest::waitUntil;

// Far more rows of folders than the window shows.
constexpr int kManyFolders = 150;

class ManyFoldersWindow : public NavigatorWindow
{
protected:
    void SetUp() override
    {
        NavigatorWindow::SetUp();
        if (HasFatalFailure())
            return;
        for (int index = 0; index < kManyFolders; ++index)
            addFolder(QStringLiteral("Folder %1").arg(index, 3, 10, QLatin1Char('0')));
        ASSERT_TRUE(waitUntil([&] {
            return grid->property("folderModel").toStringList().size() == kManyFolders + 2;
        }));
        header = grid->property("headerItem").value<QQuickItem *>();
        ASSERT_TRUE(header);
        columns = header->property("columns").toInt();
        ASSERT_GT(columns, 0);
        // The block is laid out: the second row stands below the first.
        const QString secondRow = folderIds()[columns];
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem *tile = tileOf(secondRow);
            return tile && placeOf(tile).y() > 0;
        }));
    }

    QPointF placeOf(QQuickItem *tile) const { return tile->mapToItem(header, QPointF(0, 0)); }

    QStringList folderIds() const { return grid->property("folderModel").toStringList(); }

    // The folder tiles that exist, shown or not.
    QList<QQuickItem *> folderTiles() const
    {
        QList<QQuickItem *> tiles;
        collectTiles(header, tiles);
        return tiles;
    }
    static void collectTiles(QQuickItem *item, QList<QQuickItem *> &tiles)
    {
        for (QQuickItem *child : item->childItems()) {
            if (child->property("isFolderTile").toBool())
                tiles.append(child);
            else
                collectTiles(child, tiles);
        }
    }

    // The tile of a folder, when it has one.
    QQuickItem *tileOf(const QString &id) const
    {
        for (QQuickItem *tile : folderTiles()) {
            if (tile->property("entryId").toString() == id)
                return tile;
        }
        return nullptr;
    }

    // Whether the item lies wholly inside the grid's view.
    bool inView(QQuickItem *item) const
    {
        const QRectF shown = item->mapRectToItem(grid, QRectF(0, 0, item->width(), item->height()));
        return shown.top() >= -0.5 && shown.bottom() <= grid->height() + 0.5;
    }

    void scrollToEnd()
    {
        QMetaObject::invokeMethod(grid, "positionViewAtEnd");
        const QString last = folderIds().constLast();
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem *tile = tileOf(last);
            return tile && inView(tile);
        })) << "the last folder never came into view";
    }

    QQuickItem *header = nullptr;
    int columns = 0;
};

TEST_F(ManyFoldersWindow, OnlyTheFolderRowsInViewHaveTiles)
{
    const QStringList ids = folderIds();
    const qsizetype before = folderTiles().size();
    EXPECT_LT(before, ids.size() / 2) << "every folder has a tile";
    QQuickItem *first = tileOf(ids.first());
    ASSERT_TRUE(first);
    EXPECT_TRUE(inView(first));
    EXPECT_EQ(tileOf(ids.constLast()), nullptr);

    scrollToEnd();
    EXPECT_EQ(folderTiles().size(), before) << "scrolling made tiles instead of reusing them";
    EXPECT_EQ(tileOf(ids.first()), nullptr);
    // Each tile stands in its folder's column and row, and no two show one folder.
    QStringList shown;
    for (QQuickItem *tile : folderTiles()) {
        const QString id = tile->property("entryId").toString();
        const qsizetype index = ids.indexOf(id);
        ASSERT_GE(index, 0) << id.toStdString();
        EXPECT_FALSE(shown.contains(id)) << id.toStdString();
        shown.append(id);
        EXPECT_DOUBLE_EQ(placeOf(tile).x(), double(index % columns) * tile->width()) << index;
        EXPECT_DOUBLE_EQ(placeOf(tile).y(), double(index / columns) * tile->height()) << index;
        EXPECT_EQ(tile->objectName(),
                  QStringLiteral("entryCell:") + library->entry(entry::Id(id))->visibleName());
    }
}

// Down walks the folders row by row past the ones that had tiles at first, each reached
// tile scrolled into view, and leaves the last row of folders for the documents.
TEST_F(ManyFoldersWindow, DownWalksEveryFolderRowIntoTheDocuments)
{
    const QStringList ids = folderIds();
    ASSERT_TRUE(tileOf(ids.first()));
    click(tileOf(ids.first()));
    ASSERT_EQ(selectedIds(), QStringList {ids.first()});
    for (qsizetype index = columns; index < ids.size(); index += columns) {
        QTest::keyClick(window, Qt::Key_Down);
        ASSERT_EQ(selectedIds(), QStringList {ids[index]}) << "row " << index / columns;
        QQuickItem *tile = tileOf(ids[index]);
        ASSERT_TRUE(tile);
        EXPECT_TRUE(tile->hasActiveFocus()) << "row " << index / columns;
        EXPECT_TRUE(inView(tile)) << "row " << index / columns;
    }
    QTest::keyClick(window, Qt::Key_Down);
    ASSERT_EQ(selectedIds().size(), 1);
    EXPECT_TRUE(grid->property("files").toStringList().contains(selectedIds().first()))
        << joined(selectedNames());
}

// The keyboard follows the folder it reached, not the tile: once scrolling handed the tile
// to another folder, Space may still act on the first folder, never on that other one.
TEST_F(ManyFoldersWindow, ATileHandedToAnotherFolderGivesUpTheKeyboard)
{
    const QStringList ids = folderIds();
    QQuickItem *first = tileOf(ids.first());
    ASSERT_TRUE(first);
    click(first);
    ASSERT_TRUE(first->hasActiveFocus());
    scrollToEnd();
    QTest::keyClick(window, Qt::Key_Space);
    for (const QString &id : selectedIds())
        EXPECT_EQ(id, ids.first()) << "Space selected a folder the keyboard never reached";
}

// Down on the grid itself (as from the breadcrumbs) gives the first folder the focus and the
// selection, and brings it into view, however far below it the grid stands.
TEST_F(ManyFoldersWindow, DownFromFarBelowReachesTheFirstFolder)
{
    scrollToEnd();
    grid->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Down);
    const QStringList ids = folderIds();
    EXPECT_EQ(selectedNames(), QStringList {namesOf({entry::Id(ids.first())})});
    QQuickItem *first = tileOf(ids.first());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->hasActiveFocus());
    EXPECT_TRUE(inView(first));
}

// A document dropped on a folder whose tile scrolling handed over goes into that folder.
TEST_F(ManyFoldersWindow, ADocumentDroppedOnAFolderFarDownMovesThere)
{
    scrollToEnd();
    const QString last = folderIds().constLast();
    QQuickItem *document = cell(QStringLiteral("Zebra journal"));
    ASSERT_TRUE(document);
    ASSERT_TRUE(inView(document));
    dragFromTo(document, tileOf(last));
    ASSERT_TRUE(waitUntil([&] { return !controllerCalls().isEmpty(); }));
    EXPECT_EQ(controllerCalls(),
              QStringList {"moveEntries [[\"" + entryIdOf(QStringLiteral("Zebra journal"))
                           + "\"],\"" + last + "\"]"});
}

} // namespace
