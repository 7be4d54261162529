// Where the keys land, on the program that tools/run started from a fresh home: a document
// or a dialog that the library's search opened has the keyboard, and the library behind it
// gets none of its keys; a key pressed in a document acts on the document; the keyboard comes
// back to the card of the document just closed, wherever that card stands now.

#include "road-pdf.h"

#include <QTest>

#include <gtest/gtest.h>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using namespace windowtest;

class RoadFocus : public RoadHome
{
protected:
    // A one-page PDF locked by the user password "userpw", in the home.
    QString lockedPdf(const QString &name)
    {
        const QString plain = home.writeFile(QStringLiteral("plain.pdf"), boxedPdf());
        const QString locked = home.filePath(name + QStringLiteral(".pdf"));
        const QString made = lockPdfWithPassword(plain, locked);
        EXPECT_TRUE(QFileInfo::exists(locked)) << made.toStdString();
        return locked;
    }

    // The text on the first page of the entry as stored; empty without any.
    QString storedText(RoadSession &road, const QString &id)
    {
        const QStringList pages = pageFiles(road.root(), id);
        return pages.isEmpty() ? QString() : textOnDisk(pages.constFirst());
    }

    // Until the window's title names the document, or the library without one.
    bool titled(RoadSession &road, const QString &document, int timeoutMs = 30000)
    {
        const QString wanted = document.isEmpty() ? QStringLiteral("Corvantine")
                                                  : QStringLiteral("Corvantine - ") + document;
        return waitForTitle(x, road.window.id, wanted, timeoutMs);
    }
    std::string title(RoadSession &road) { return x.title(road.window.id).toStdString(); }

    // Text typed on the open page, once it shows there.
    bool typeShown(RoadSession &road, const QString &text)
    {
        const QImage page = waitForSteady(road.window, 1000);
        x.type(text);
        return !page.isNull() && !waitForChange(road.window, page, 0.0002, 20000).isNull();
    }

    // Escape ends the typing, the next one closes the document: true once the library shows.
    bool escapeToLibrary(RoadSession &road)
    {
        x.pressEscape();
        if (waitForSteady(road.window, 2500, 15000).isNull())
            return false;
        x.pressEscape();
        return titled(road, QString()) && !waitForSteady(road.window, 1000).isNull();
    }
};

TEST_F(RoadFocus, WhatTheSearchOpenedHasTheKeysAndTheLibraryBehindItNone)
{
    const QString lockedName = QStringLiteral("Locked tides");
    const QString locked = lockedPdf(lockedName);
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    road.importByPath(locked);
    QString lockedId;
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return !(lockedId = storedEntryId(road.root(), lockedName)).isEmpty(); }, 60000))
        << road.output();
    const QString behindId = road.createNotebook(QStringLiteral("Behind"));
    const QString frontId = road.createNotebook(QStringLiteral("Front"));
    ASSERT_FALSE(behindId.isEmpty());
    ASSERT_FALSE(frontId.isEmpty());
    ASSERT_TRUE(waitForCard(road.window, kThirdCell));
    const QImage library = waitForSteady(road.window, 1000);
    ASSERT_FALSE(library.isNull());

    // Step 1: the locked PDF double-clicked among the search's results asks for its password,
    // and the password typed goes into the prompt: the PDF opens, and no card behind it.
    x.pressChord({XK_Control_L}, XK_f);
    const QImage searching = waitForChange(road.window, library, 0.002, 10000);
    ASSERT_FALSE(searching.isNull()) << "step 1: Ctrl+F showed no search";
    x.type(QStringLiteral("tides"));
    ASSERT_TRUE(waitForCard(road.window, kFirstSearchResult)) << "step 1: no result";
    const QImage found = waitForSteady(road.window, 1000);
    x.doubleClick(road.onScreen(kFirstSearchResult));
    ASSERT_FALSE(waitForChange(road.window, found, 0.2, 30000).isNull())
        << "step 1: no password prompt\n"
        << road.output();
    x.type(QStringLiteral("userpw"));
    x.pressReturn();
    EXPECT_TRUE(titled(road, lockedName))
        << "step 1: the password did not open the PDF; the title is \"" << title(road) << "\"";
    for (const QString &id : {behindId, frontId})
        EXPECT_EQ(storedText(road, id), QString()) << "step 1: the password went onto a page";
    ASSERT_TRUE(road.closeDocument()) << "step 1\n" << road.output();

    // Step 2: a notebook opened from the search with Return takes typed letters and Escape.
    const QImage closed = waitForSteady(road.window, 1000);
    x.pressChord({XK_Control_L}, XK_f);
    ASSERT_FALSE(waitForChange(road.window, closed, 0.002, 10000).isNull())
        << "step 2: Ctrl+F showed no search";
    x.type(QStringLiteral("behind"));
    x.pressReturn();
    ASSERT_TRUE(titled(road, QStringLiteral("Behind")))
        << "step 2: Return in the search opened nothing; the title is \"" << title(road) << "\"";
    EXPECT_TRUE(typeShown(road, QStringLiteral("Hello"))) << "step 2: the typed text does not show";
    ASSERT_TRUE(escapeToLibrary(road))
        << "step 2: Escape did not close the document; the title is \"" << title(road) << "\"";
    EXPECT_TRUE(
        windowtest::waitFor([&] { return storedText(road, behindId).startsWith(u"Hello"); }, 20000))
        << "step 2: the typed text is not on the page: \""
        << storedText(road, behindId).toStdString() << "\"";
    EXPECT_EQ(storedText(road, frontId), QString());

    // Step 3: a document written in goes first under "Last modified"; closed, its card has
    // the keyboard there, and Return opens it again rather than the card now in its old cell.
    // The last card, whichever it is now: opening the PDF may have moved it.
    ASSERT_TRUE(waitForCard(road.window, kThirdCell));
    x.doubleClick(road.onScreen(kThirdCell));
    ASSERT_TRUE(windowtest::waitFor([&] { return title(road) != "Corvantine"; }, 30000))
        << "step 3: the third card did not open";
    const QString written = QString::fromStdString(title(road)).section(QStringLiteral(" - "), 1);
    const QString writtenId = storedEntryId(road.root(), written);
    ASSERT_FALSE(writtenId.isEmpty()) << "step 3: opened \"" << written.toStdString() << "\"";
    EXPECT_TRUE(typeShown(road, QStringLiteral("Ahoy"))) << "step 3: the typed text does not show";
    ASSERT_TRUE(escapeToLibrary(road)) << "step 3: the title is \"" << title(road) << "\"";
    x.pressReturn();
    EXPECT_TRUE(titled(road, written))
        << "step 3: Return after the close opened another card; the title is \"" << title(road)
        << "\"";

    // Step 4: Ctrl+A while typing selects the typed text, which the next letter replaces; the
    // library behind the page has nothing selected afterwards, and Delete there moves nothing.
    ASSERT_TRUE(typeShown(road, QStringLiteral(" second line"))) << "step 4\n" << road.output();
    x.pressChord({XK_Control_L}, XK_a);
    x.type(QStringLiteral("Z"));
    ASSERT_TRUE(escapeToLibrary(road)) << "step 4: the title is \"" << title(road) << "\"";
    QString stored;
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            stored = storedText(road, writtenId);
            return stored.startsWith(u'Z') && !stored.contains(u"second");
        },
        20000))
        << "step 4: Ctrl+A did not select the typed text: \"" << stored.toStdString() << "\"";
    const QImage beforeDelete = waitForSteady(road.window, 1000);
    x.pressKey(XK_Delete);
    const QImage afterDelete = waitForSteady(road.window, 1500);
    EXPECT_LT(differingShare(afterDelete, beforeDelete), 0.001)
        << "step 4: Delete after the document changed the library";
    for (const QString &id : {lockedId, behindId, frontId})
        EXPECT_NE(parentOnDisk(road.root(), id), QStringLiteral("trash"))
            << "step 4: Delete moved an entry to the trash that nobody selected";

    // Step 5: Ctrl+A in the library selects every card, a folder's too, and Delete moves
    // them all to the trash with a message that says how many.
    const QString folderId = road.createFolder(QStringLiteral("Harbour"));
    ASSERT_FALSE(folderId.isEmpty()) << "step 5";
    ASSERT_TRUE(waitForCard(road.window, kFirstCellBelowFolders)) << "step 5";
    const QImage withFolder = waitForSteady(road.window, 1000);
    x.pressChord({XK_Control_L}, XK_a);
    ASSERT_FALSE(waitForChange(road.window, withFolder, 0.001, 10000).isNull())
        << "step 5: Ctrl+A selected nothing in the library";
    x.pressKey(XK_Delete);
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            for (const QString &id : {lockedId, behindId, frontId, folderId}) {
                if (parentOnDisk(road.root(), id) != QStringLiteral("trash"))
                    return false;
            }
            return true;
        },
        20000))
        << "step 5: Delete left selected entries out of the trash";
    const ReferenceComparison said
        = bandWhenSettled(road, kRoadNotificationBand, QStringLiteral("road-focus-trashed.png"));
    EXPECT_LT(said.share, 0.01) << "step 5: " << said.describe();

    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// Where the bar's Export button is with one card selected, right of Rename; where a card
// draws the keyboard's frame; the title of the menu bar's "Edit" and the place of its menu.
const QPoint kBarExportButton(673, 63);
const QRect kFirstCardFrame(190, 160, 215, 342);
const QRect kEditMenu(100, 45, 260, 200);
const QRect kDocumentMenu(0, 45, 260, 200);
// Around the export dialog's Export button, where its focus shows.
const QRect kExportButtonFocus(470, 628, 120, 50);

bool framed(const QImage &shown, const QImage &unframed, const QRect &area)
{
    return differingShare(shown.copy(area), unframed.copy(area)) > 0.01;
}

TEST_F(RoadFocus, DialogsMenusAndCardsTakeTheirKeys)
{
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QString oneId = road.createNotebook(QStringLiteral("One"));
    const QString twoId = road.createNotebook(QStringLiteral("Two"));
    const QString threeId = road.createNotebook(QStringLiteral("Three"));
    const QString fourId = road.createNotebook(QStringLiteral("Four"));
    for (const QString &id : {oneId, twoId, threeId, fourId})
        ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(waitForCard(road.window, kThirdCell + QPoint(210, 0)));
    const QImage library = waitForSteady(road.window, 1500);
    ASSERT_FALSE(library.isNull());

    // Step 1: the bar's Export for the selected card; the dialog opens with the keyboard on
    // its Export button, drawn there: Tab takes it on and the frame goes, Shift+Tab brings it
    // back, and Return presses it. Afterwards the card has the keyboard, drawn there, and
    // Return opens it rather than the dialog once more.
    x.click(road.onScreen(kFirstCell));
    ASSERT_FALSE(openModalDialog(x, road.window, kBarExportButton).isNull())
        << "step 1: no export dialog\n"
        << road.output();
    const QImage asking = waitForSteady(road.window, 1000);
    x.pressKey(XK_Tab);
    const QImage tabbed = waitForSteady(road.window, 500);
    EXPECT_TRUE(framed(asking, tabbed, kExportButtonFocus))
        << "step 1: the Export button that has the keyboard draws no focus frame";
    x.pressChord({XK_Shift_L}, XK_Tab);
    ASSERT_FALSE(framed(waitForSteady(road.window, 500), asking, kExportButtonFocus))
        << "step 1: Shift+Tab did not come back to the dialog's Export button";
    const QString documents = home.filePath(QStringLiteral("Documents"));
    x.pressReturn();
    EXPECT_TRUE(windowtest::waitFor([&] { return !filesUnder(documents).isEmpty(); }, 60000))
        << "step 1: Return on the focused Export button exported nothing";
    const QImage back = waitForLook(road.window, library, 30000, 0.05);
    EXPECT_TRUE(framed(back, library, kFirstCardFrame))
        << "step 1: the card draws no keyboard focus after the export";
    x.pressReturn();
    EXPECT_TRUE(titled(road, QStringLiteral("Four")))
        << "step 1: Return after the export did not open the card; the title is \"" << title(road)
        << "\"";
    ASSERT_TRUE(escapeToLibrary(road)) << "step 1: the title is \"" << title(road) << "\"";

    // Step 2: Delete on the card the keyboard is on moves it to the trash, selected or not.
    x.pressKey(XK_Delete);
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return parentOnDisk(road.root(), fourId) == QStringLiteral("trash"); }, 10000))
        << "step 2: Delete on the focused card moved nothing";
    ASSERT_TRUE(road.waitUntilNotificationGone(15000));
    const QImage threeLeft = waitForSteady(road.window, 1000);

    // Step 3: Alt with a title's marked letter opens its menu, F10 the first; Escape closes.
    const struct
    {
        const char *keys;
        KeySym modifier;
        KeySym key;
        QRect menu;
    } menuKeys[] = {
        {"Alt+E", XK_Alt_L, XK_e, kEditMenu},
        {"F10", NoSymbol, XK_F10, kDocumentMenu},
    };
    for (const auto &row : menuKeys) {
        if (row.modifier != NoSymbol)
            x.pressChord({row.modifier}, row.key);
        else
            x.pressKey(row.key);
        const QImage open = waitForSteady(road.window, 800);
        EXPECT_TRUE(framed(open, threeLeft, row.menu))
            << "step 3: " << row.keys << " opened no menu";
        x.pressEscape();
        EXPECT_LT(differingShare(waitForLook(road.window, threeLeft, 10000), threeLeft), 0.002)
            << "step 3: the menu of " << row.keys << " stays";
    }

    // Step 4: with the grid scrolled to its end, a notebook made shows where it appears,
    // first, and opens from there. Zoomed in, the three cards left take two rows, each
    // higher than the window.
    for (int zoom = 0; zoom < 4; ++zoom) {
        x.wheel(road.onScreen(kSecondCell), -1, {XK_Control_L});
        (void)waitForSteady(road.window, 500);
    }
    const QImage zoomed = waitForSteady(road.window, 1000);
    x.wheel(road.onScreen(kSecondCell), 30);
    const QImage scrolled = waitForChange(road.window, zoomed, 0.01, 10000);
    ASSERT_FALSE(scrolled.isNull()) << "step 4: the zoomed grid does not scroll";
    const QString freshId = road.createNotebook(QStringLiteral("Fresh"));
    ASSERT_FALSE(freshId.isEmpty()) << "step 4";
    (void)waitForSteady(road.window, 1000);
    x.doubleClick(road.onScreen(kFirstCell));
    EXPECT_TRUE(titled(road, QStringLiteral("Fresh")))
        << "step 4: the new notebook is not where it appears; the title is \"" << title(road)
        << "\"";

    // Step 5: the page's fits have keys of their own.
    const QImage page = waitForSteady(road.window, 1000);
    const struct
    {
        const char *keys;
        KeySym key;
    } fits[] = {{"Ctrl+9 (fit to height)", XK_9}, {"Ctrl+8 (fit to width)", XK_8}};
    QImage before = page;
    for (const auto &fit : fits) {
        x.pressChord({XK_Control_L}, fit.key);
        const QImage after = waitForChange(road.window, before, 0.01, 10000);
        EXPECT_FALSE(after.isNull()) << "step 5: " << fit.keys << " changed nothing";
        if (!after.isNull())
            before = waitForSteady(road.window, 800);
    }

    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
