// The library in the program's own window, as a person organises it: entries of the trash
// deleted for good after the confirmation, the trash emptied, a notebook cut from "My files"
// and pasted into a folder, the library's bar after a document was closed, the icons of the
// program's icon font, the log-out confirmation, and a stroke undone and redone from the
// Edit menu and the keyboard. What the program did is read from the library folder on disk;
// the pictures are committed beside the tests (checked by eye; QZ_UPDATE_REFERENCES=1
// rewrites them).

#include <functional>

// Last: it brings Xlib's macros.
#include "window-library.h"

namespace {

using namespace windowtest;

// Where things are in the window, as the committed pictures show them.
const QPoint kAccountMenu(261, 19);
const QPoint kEditMenu(127, 19);
const QPoint kUndoItem(127, 59);
const QPoint kRedoItem(127, 99);
const QPoint kLogOutItem(253, 179);
// The last button of the bar in "My files".
const QRect kSearchButton(623, 44, 100, 40);

class LibraryActionsWindow : public LibraryWindow
{
protected:
    QString root() const { return libraryRoot(home.path()); }
    bool onDisk(const StoredDocument &document) const { return entryOnDisk(root(), document.id); }
    static StoredDocument document(const char *name, qint64 lastModified)
    {
        StoredDocument stored;
        stored.name = QString::fromLatin1(name);
        stored.lastModified = lastModified;
        return stored;
    }
    // The bar over the grid and the breadcrumbs, below the menu bar.
    QImage header() const { return windowtest::grabWindow(window).copy(0, 40, 1270, 120); }
};

// Deleting for good asks over the trash, which stays in view; "Delete" there removes the
// entry's files, and "Empty trash" asks again and removes the rest.
TEST_F(LibraryActionsWindow, TheTrashDeletesForGoodAfterTheConfirmation)
{
    QDir().mkpath(root());
    const StoredDocument draft = document("Old draft", 1700000400000);
    const StoredDocument older = document("Older draft", 1700000300000);
    storeDocument(root(), draft, QStringLiteral("trash"));
    storeDocument(root(), older, QStringLiteral("trash"));
    ASSERT_TRUE(signIn());
    ASSERT_FALSE(clickAndSettle(kTrashFilter, 0.01).isNull()) << "the trash is not shown";

    ASSERT_FALSE(clickAndSettle(kFirstTrashCell).isNull()) << "nothing selected";
    x.click(onScreen(kThirdBarButton));
    const auto asked
        = windowtest::compareWhenShown(window, QStringLiteral("delete-confirmation.png"));
    EXPECT_LT(asked.share, 0.01) << asked.describe();
    x.click(onScreen(kConfirmDeleteButton));
    EXPECT_TRUE(windowtest::waitFor([&] { return !onDisk(draft); }, 10000))
        << program->output().toStdString();
    EXPECT_TRUE(onDisk(older));

    ASSERT_FALSE(waitForChange(window, asked.shown).isNull()) << "the confirmation stays";
    x.click(onScreen(kFirstBarButton));
    // The confirmation again, its "Delete" where the grid would be white.
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return windowtest::grabWindow(window).pixel(591, 499) != qRgb(255, 255, 255); },
        10000));
    ASSERT_FALSE(windowtest::waitForSteady(window).isNull());
    x.click(onScreen(kConfirmDeleteButton));
    EXPECT_TRUE(windowtest::waitFor([&] { return !onDisk(older); }, 10000))
        << program->output().toStdString();
    for (const StoredDocument *kept : {&notes, &future, &locked})
        EXPECT_TRUE(onDisk(*kept)) << kept->name.toStdString();
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// The message bar at the window's foot.
const QRect kMessageBand(175, 827, 1095, 48);

// What the bar says of entries deleted for good counts them in words of their number: one
// deleted alone, then the two an emptied trash held ("2 item(s) were deleted" before).
TEST_F(LibraryActionsWindow, TheDeletedCountReadsInWordsOfItsNumber)
{
    QDir().mkpath(root());
    for (const StoredDocument &trashed :
         {document("Old draft", 1700000400000), document("Older draft", 1700000300000),
          document("Oldest draft", 1700000200000)})
        storeDocument(root(), trashed, QStringLiteral("trash"));
    ASSERT_TRUE(signIn());
    ASSERT_FALSE(clickAndSettle(kTrashFilter, 0.01).isNull()) << "the trash is not shown";
    const auto said = [&](const QString &name) {
        const QImage reference = qEnvironmentVariableIntValue("QZ_UPDATE_REFERENCES") == 1
            ? QImage()
            : QImage(QStringLiteral(QZ_WINDOW_REFERENCE_DIR "/") + name)
                  .convertToFormat(QImage::Format_RGB32);
        QImage band;
        const bool shown = windowtest::waitFor(
            [&] {
                band = windowtest::grabWindow(window).copy(kMessageBand);
                // The bar's left part, which its centred text leaves clear.
                return reference.isNull() ? qGray(band.pixel(100, 24)) < 128
                                          : windowtest::differingShare(band, reference) < 0.01;
            },
            10000);
        if (shown && reference.isNull())
            band = windowtest::waitForSteady(window).copy(kMessageBand);
        return windowtest::compareWithReference(band, name);
    };

    // The confirmation's "Delete" shows where the grid would be white.
    const auto confirm = [&] {
        EXPECT_TRUE(windowtest::waitFor(
            [&] {
                return windowtest::grabWindow(window).pixel(kConfirmDeleteButton)
                    != qRgb(255, 255, 255);
            },
            10000));
        ASSERT_FALSE(windowtest::waitForSteady(window).isNull());
        x.click(onScreen(kConfirmDeleteButton));
    };

    ASSERT_FALSE(clickAndSettle(kFirstTrashCell).isNull()) << "nothing selected";
    x.click(onScreen(kThirdBarButton));
    confirm();
    const auto one = said(QStringLiteral("deleted-one.png"));
    EXPECT_LT(one.share, 0.01) << one.describe();

    // Once the bar has gone, the next deletions count afresh.
    ASSERT_TRUE(windowtest::waitFor(
        [&] {
            return qGray(windowtest::grabWindow(window).pixel(kMessageBand.topLeft()
                                                              + QPoint(100, 24)))
                > 128;
        },
        20000));
    x.click(onScreen(kFirstBarButton));
    confirm();
    const auto two = said(QStringLiteral("deleted-two.png"));
    EXPECT_LT(two.share, 0.01) << two.describe();
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// Cut in "My files", pasted inside a folder: the notebook's metadata names the folder.
TEST_F(LibraryActionsWindow, ANotebookCutInMyFilesIsPastedIntoAFolder)
{
    QDir().mkpath(root());
    const QString folder = QUuid::createUuid().toString(QUuid::WithoutBraces);
    storeFolder(root(), folder, QStringLiteral("Archive"));
    ASSERT_TRUE(signIn());

    // The program takes the events in order: the click selects before the cut.
    x.click(onScreen(kFirstCellBelowFolders));
    x.pressChord({XK_Control_L}, XK_x);
    const QImage cut = windowtest::waitForSteady(window);
    x.doubleClick(onScreen(kFolderTile));
    ASSERT_FALSE(waitForChange(window, cut).isNull()) << "the folder did not open";
    x.pressChord({XK_Control_L}, XK_v);
    EXPECT_TRUE(
        windowtest::waitFor([&] { return parentOnDisk(root(), notes.id) == folder; }, 10000))
        << "parent on disk: " << parentOnDisk(root(), notes.id).toStdString() << "\n"
        << program->output().toStdString();
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// The double click that opened a document selected it; back in the library the bar is the
// one the person left, not the selection's, whose buttons would lie where "Notebook" and
// "Folder" were.
TEST_F(LibraryActionsWindow, AfterADocumentIsClosedTheBarIsNotInSelectionMode)
{
    ASSERT_TRUE(signIn());
    const QImage before = header();
    const QImage opened = openByDoubleClick(kFirstCell);
    ASSERT_FALSE(opened.isNull()) << program->output().toStdString();
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine - Notes")));
    x.click(onScreen(kCloseDocumentButton));
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    ASSERT_FALSE(waitForChange(window, opened).isNull()) << "the library is not shown";
    EXPECT_LT(windowtest::differingShare(header(), before), 0.001);
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// The program's own fonts load at the start, and the bar's search button draws the lens of
// the icon font rather than a stand-in glyph (committed picture of the button, checked by
// eye).
TEST_F(LibraryActionsWindow, TheIconsAreDrawnFromTheProgramsIconFont)
{
    ASSERT_TRUE(signIn());
    EXPECT_FALSE(program->output().contains(QStringLiteral("Failed to load font")))
        << program->output().toStdString();
    const auto button = windowtest::compareRegionWhenShown(window, kSearchButton,
                                                           QStringLiteral("search-button.png"));
    EXPECT_LT(button.share, 0.01) << button.describe();
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// A name with an emoji in it shows the emoji in its colours from the desktop's colour emoji
// font, where a font without it drew a box: the first card's name line has no gold but it.
// The program reads the machine's own font configuration, as a person's does, not the fonts
// the tests pin for their pictures: with those alone the test saw colour where a person
// could see a box.
TEST_F(LibraryActionsWindow, AnEmojiInANameIsDrawnInColour)
{
    const QRect firstCardName(195, 444, 200, 22);
    notes.name = QStringLiteral("Stars \u2728");
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), QStringLiteral("/etc/fonts/fonts.conf"));
    ASSERT_TRUE(signIn());
    const QImage shown = windowtest::grabWindow(window);
    int coloured = 0;
    for (int y = firstCardName.top(); y <= firstCardName.bottom(); ++y) {
        for (int x = firstCardName.left(); x <= firstCardName.right(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            // The sparkles' gold; the text's own colour fringes are far less saturated.
            coloured += pixel.red() > 230 && pixel.green() > 170 && pixel.blue() < 70;
        }
    }
    shown.save(QDir(QCoreApplication::applicationDirPath())
                   .filePath(QStringLiteral("corvantine-emoji-name.png")));
    EXPECT_GT(coloured, 10) << "gold pixels: " << coloured;
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// The log-out confirmation reads in lines across the dialog, over the dimmed library
// (committed picture, checked by eye); cancelled, it leaves the library as it was.
TEST_F(LibraryActionsWindow, TheLogOutConfirmationReadsAcrossTheDialog)
{
    ASSERT_TRUE(signIn());
    ASSERT_FALSE(clickAndSettle(kAccountMenu).isNull()) << "no account menu";
    x.click(onScreen(kLogOutItem));
    const auto asked
        = windowtest::compareWhenShown(window, QStringLiteral("logout-confirmation.png"));
    EXPECT_LT(asked.share, 0.01) << asked.describe();
    x.pressEscape();
    const QImage after = waitForChange(window, asked.shown);
    ASSERT_FALSE(after.isNull()) << "the confirmation stays";
    EXPECT_LT(windowtest::differingShare(after, library), 0.01);
    EXPECT_TRUE(QDir(root()).exists());
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// A stroke on the page is undone and redone from the Edit menu and with Ctrl+Z and Ctrl+Y
// after the menu was used; the closed document keeps it.
TEST_F(LibraryActionsWindow, TheEditMenuAndCtrlYUndoAndRedoOnThePage)
{
    ASSERT_TRUE(signIn());
    ASSERT_FALSE(openForInput(kFirstCell, QStringLiteral("Notes")).isNull());
    x.drag(onScreen({300, 300}), onScreen({700, 340}));
    const QPoint onStroke(500, 320);
    const auto inked = [&](bool expected) {
        return windowtest::waitFor(
            [&] { return inkNear(windowtest::grabWindow(window), onStroke) == expected; }, 10000);
    };
    ASSERT_TRUE(inked(true));
    const auto fromEditMenu = [&](QPoint item) {
        ASSERT_FALSE(clickAndSettle(kEditMenu).isNull()) << "no Edit menu";
        x.click(onScreen(item));
    };

    const struct
    {
        const char *name;
        std::function<void()> act;
        bool ink;
    } steps[] = {
        {"Edit > Undo", [&] { fromEditMenu(kUndoItem); }, false},
        {"Edit > Redo", [&] { fromEditMenu(kRedoItem); }, true},
        {"Ctrl+Z", [&] { x.pressChord({XK_Control_L}, XK_z); }, false},
        {"Ctrl+Y", [&] { x.pressChord({XK_Control_L}, XK_y); }, true},
    };
    for (const auto &step : steps) {
        // The menu of the step before has gone.
        ASSERT_FALSE(windowtest::waitForSteady(window).isNull()) << step.name;
        step.act();
        EXPECT_TRUE(inked(step.ink)) << step.name;
    }

    x.click(onScreen(kCloseDocumentButton));
    EXPECT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    EXPECT_TRUE(windowtest::waitFor([&] { return strokesOnDisk(pagePath(notes)) == 1; }, 20000))
        << "strokes on disk: " << strokesOnDisk(pagePath(notes)) << "\n"
        << program->output().toStdString();
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

} // namespace
