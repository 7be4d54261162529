// The window driven by the keyboard alone, in the program that tools/run started from a fresh
// home: Tab and Shift+Tab walk the library's controls in the order they show, each drawn as
// focused in its turn; Return presses a focused button and opens a focused card; Escape goes
// back from the page to the library, where the card keeps the keyboard.

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using namespace windowtest;

class RoadKeys : public RoadHome
{
protected:
    // Paired, a new notebook opened and `text` typed on its page, shown there: the
    // notebook's id, empty when a step failed.
    QString typeOnANewNotebook(RoadSession &road, const QString &name, const QString &text)
    {
        if (!road.start() || !road.pair())
            return {};
        const QString id = road.openNewNotebook(name);
        if (id.isEmpty())
            return {};
        const QImage page = grabWindow(road.window);
        x.type(text);
        if (waitForChange(road.window, page, 0.0002, 20000).isNull()) {
            ADD_FAILURE() << "the typed text does not show\n" << road.output();
            return {};
        }
        return id;
    }
};

// The library's controls in their Tab order from the sidebar on, where each draws its focus
// (window coordinates, as the committed pictures show them).
struct TabStop
{
    const char *name;
    QRect mark;
};
const std::vector<TabStop> kLibraryTabOrder {
    {"the sidebar's My files", QRect(0, 54, 175, 42)},
    {"Notebook", QRect(189, 42, 104, 44)},
    {"Folder", QRect(297, 42, 104, 44)},
    {"Jotleafs", QRect(405, 42, 104, 44)},
    {"Import", QRect(513, 42, 104, 44)},
    {"the search button", QRect(621, 42, 104, 44)},
    {"the sort choice", QRect(1120, 106, 140, 48)},
    {"the first card", QRect(190, 160, 215, 342)},
};
const QRect kCloseButtonMark(6, 42, 104, 44);

bool marked(const QImage &shown, const QImage &unfocused, const QRect &mark)
{
    return differingShare(shown.copy(mark), unfocused.copy(mark)) > 0.01;
}

// The stops whose place looks other than it does with no focus drawn.
std::string marks(const QImage &shown, const QImage &unfocused)
{
    std::string found;
    for (const TabStop &stop : kLibraryTabOrder) {
        if (marked(shown, unfocused, stop.mark))
            found += std::string(found.empty() ? "" : ", ") + stop.name;
    }
    return found.empty() ? "none" : found;
}

// A key, and the window once it has settled after it.
QImage pressAndSettle(XInput &x, const ShownWindow &window, KeySym key, bool shift = false)
{
    if (shift)
        x.pressChord({XK_Shift_L}, key);
    else
        x.pressKey(key);
    return waitForSteady(window, 500);
}

TEST_F(RoadKeys, TabReturnAndEscapeTakeAPersonFromTheLibraryToAPageAndBack)
{
    const QString name = QStringLiteral("Keys");
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());

    // The empty library: Tab goes from the grid on to the sidebar, then to the bar's
    // "Notebook", which Return presses.
    pressAndSettle(x, road.window, XK_Tab);
    const QImage asking = grabWindow(road.window);
    x.pressKey(XK_Tab);
    x.pressReturn();
    ASSERT_FALSE(waitForChange(road.window, asking, 0.2, 30000).isNull())
        << "Return on the focused Notebook button opened no naming dialog\n"
        << road.output();
    // The offered name is selected: typing replaces it, and Return takes it.
    x.type(name);
    x.pressReturn();
    QString id;
    ASSERT_TRUE(windowtest::waitFor(
        [&] {
            id = storedEntryId(road.root(), name);
            return !id.isEmpty();
        },
        10000))
        << road.output();
    ASSERT_TRUE(waitForCard(road.window, kFirstCell));
    // The dialog gave the keyboard back to the button, which draws no focus for that: the
    // window as it looks with none drawn.
    const QImage unfocused = waitForSteady(road.window, 1500);
    ASSERT_FALSE(unfocused.isNull());

    // Back on the sidebar, the order is walked once forward and once backward: each stop,
    // and only it, is drawn focused.
    x.pressChord({XK_Shift_L}, XK_Tab);
    QImage shown = waitForSteady(road.window, 500);
    ASSERT_TRUE(marked(shown, unfocused, kLibraryTabOrder.front().mark))
        << "focus drawn at: " << marks(shown, unfocused);
    const auto expectOnly = [&](const QImage &picture, size_t stop, const char *step) {
        for (size_t other = 0; other < kLibraryTabOrder.size(); ++other) {
            EXPECT_EQ(marked(picture, unfocused, kLibraryTabOrder[other].mark), other == stop)
                << step << " to " << kLibraryTabOrder[stop].name
                << "; focus drawn at: " << marks(picture, unfocused);
        }
    };
    for (size_t stop = 1; stop < kLibraryTabOrder.size(); ++stop)
        expectOnly(pressAndSettle(x, road.window, XK_Tab), stop, "Tab");
    // Past the grid the order starts again.
    expectOnly(pressAndSettle(x, road.window, XK_Tab), 0, "Tab");
    // Backward from the sidebar round to it, and once more to the card.
    for (size_t step = 1; step <= kLibraryTabOrder.size() + 1; ++step) {
        const size_t count = kLibraryTabOrder.size();
        expectOnly(pressAndSettle(x, road.window, XK_Tab, true), (count - step % count) % count,
                   "Shift+Tab");
    }
    const auto card = compareWithReference(waitForSteady(road.window, 1000),
                                           QStringLiteral("road-keys-card-focused.png"));
    EXPECT_LT(card.share, 0.01) << card.describe();

    // Return opens the focused card; Escape on the page closes the document, and the card
    // has the keyboard again: Return opens it once more.
    for (int round = 0; round < 2; ++round) {
        x.pressReturn();
        ASSERT_TRUE(waitForTitle(x, road.window.id, QStringLiteral("Corvantine - ") + name))
            << "round " << round << ": the title is \"" << x.title(road.window.id).toStdString()
            << "\"\n"
            << road.output();
        const QImage page = waitForSteady(road.window, 1000);
        ASSERT_FALSE(page.isNull());
        if (round == 1) {
            // On the page Tab goes to the bar's Close button, which Return presses.
            const QImage closeFocused = pressAndSettle(x, road.window, XK_Tab);
            EXPECT_TRUE(marked(closeFocused, page, kCloseButtonMark))
                << "Tab on the page drew no focus on Close";
            // Escape gives the keyboard back to the page, and Tab finds Close again.
            EXPECT_FALSE(marked(pressAndSettle(x, road.window, XK_Escape), page, kCloseButtonMark));
            EXPECT_EQ(x.title(road.window.id), QStringLiteral("Corvantine - ") + name);
            pressAndSettle(x, road.window, XK_Tab);
            x.pressReturn();
        } else {
            x.pressEscape();
        }
        ASSERT_TRUE(waitForTitle(x, road.window.id, QStringLiteral("Corvantine")))
            << "round " << round << ": the document stays open\n"
            << road.output();
        shown = waitForSteady(road.window, 1000);
        EXPECT_TRUE(marked(shown, unfocused, kLibraryTabOrder.back().mark))
            << "round " << round << ": focus drawn at: " << marks(shown, unfocused);
    }
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// Where the menu bar's "Document" title and that menu's "Create a new notebook" are.
const QPoint kDocumentMenuTitle(48, 19);
const QRect kMenuTitles(0, 0, 400, 40);
const QPoint kCreateNotebookItem(88, 99);

// Escape closes a menu opened with a click while the pointer rests on its title: the title
// is no longer lit once the pointer moves on, and the next click on it opens the menu again,
// whose item then does what it says.
TEST_F(RoadKeys, AMenuClosedWithEscapeOpensAgainOnTheNextClick)
{
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QImage closed = waitForSteady(road.window, 1000);
    ASSERT_FALSE(closed.isNull());
    for (int round = 0; round < 2; ++round) {
        ASSERT_FALSE(clickAndSettle(x, road.window, kDocumentMenuTitle).isNull())
            << "round " << round << ": the menu did not open";
        x.pressEscape();
        x.moveTo(road.onScreen(QPoint(700, 600)));
        const QImage after = waitForSteady(road.window, 800);
        EXPECT_LT(differingShare(after.copy(kMenuTitles), closed.copy(kMenuTitles)), 0.001)
            << "round " << round << ": a title stays lit after Escape";
        EXPECT_LT(differingShare(after, closed), 0.001) << "round " << round;
    }
    ASSERT_FALSE(clickAndSettle(x, road.window, kDocumentMenuTitle).isNull())
        << "the click on the title after Escape opened no menu";
    ASSERT_FALSE(openModalDialog(x, road.window, kCreateNotebookItem).isNull())
        << "the menu's item asked for no name\n"
        << road.output();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// The band under the document's bar where its search shows its field.
const QRect kDocumentSearchBand(0, 90, 1270, 48);

// The library's search opens the one document it finds with Return; in the document Ctrl+F
// opens the document's own search, whose field takes the typed term.
TEST_F(RoadKeys, ReturnOpensTheOneEntryFoundAndCtrlFSearchesTheDocument)
{
    const QString name = QStringLiteral("Lighthouse");
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    ASSERT_FALSE(road.createNotebook(name).isEmpty());
    ASSERT_FALSE(road.createNotebook(QStringLiteral("Harbour")).isEmpty());
    ASSERT_TRUE(waitForCard(road.window, kSecondCell));
    const QImage library = waitForSteady(road.window, 1000);

    x.pressChord({XK_Control_L}, XK_f);
    ASSERT_FALSE(waitForChange(road.window, library, 0.002, 10000).isNull())
        << "Ctrl+F showed no search in the library";
    x.type(QStringLiteral("light"));
    x.pressReturn();
    ASSERT_TRUE(waitForTitle(x, road.window.id, QStringLiteral("Corvantine - ") + name, 30000))
        << "Return in the search opened nothing; the title is \""
        << x.title(road.window.id).toStdString() << "\"\n"
        << road.output();
    const QImage page = waitForSteady(road.window, 1000);
    ASSERT_FALSE(page.isNull());

    x.pressChord({XK_Control_L}, XK_f);
    const QImage searching = waitForChange(road.window, page, 0.005, 10000);
    ASSERT_FALSE(searching.isNull()) << "Ctrl+F showed no search in the document";
    EXPECT_GT(differingShare(searching.copy(kDocumentSearchBand), page.copy(kDocumentSearchBand)),
              0.05);
    // The field has the keyboard: the term shows in it (more than its caret), and nothing
    // is typed on the page.
    x.type(QStringLiteral("zebra"));
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            return differingShare(grabWindow(road.window).copy(kDocumentSearchBand),
                                  searching.copy(kDocumentSearchBand))
                > 0.005;
        },
        10000))
        << "the typed term does not show in the search field";
    const QString id = storedEntryId(road.root(), name);
    for (const QString &path : pageFiles(road.root(), id))
        EXPECT_EQ(textOnDisk(path), QString()) << path.toStdString();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// Escape while typing on a page ends the typing: the text cursor goes and the page holds
// still, the document stays open with the typed text; the next Escape closes it.
TEST_F(RoadKeys, EscapeEndsTypingOnAPageBeforeItClosesTheDocument)
{
    const QString name = QStringLiteral("Typed");
    RoadSession road(x, home.path());
    const QString id = typeOnANewNotebook(road, name, QStringLiteral("Hello"));
    ASSERT_FALSE(id.isEmpty());

    x.pressEscape();
    // The text cursor blinks while it shows: a page that holds still has none.
    const QImage ended = waitForSteady(road.window, 2500, 15000);
    EXPECT_FALSE(ended.isNull()) << "the text cursor still blinks after Escape";
    EXPECT_EQ(x.title(road.window.id), QStringLiteral("Corvantine - ") + name)
        << "Escape while typing closed the document";

    x.pressEscape();
    ASSERT_TRUE(waitForTitle(x, road.window.id, QStringLiteral("Corvantine"))) << road.output();
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            const QStringList pages = pageFiles(road.root(), id);
            return !pages.isEmpty() && textOnDisk(pages.constFirst()).startsWith(u"Hello");
        },
        20000))
        << "the typed text is not kept";
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// A page opened again goes on with its text: the first key typed there may well be a space,
// which joins the text as a letter would, before its cursor shows, and does not page on.
TEST_F(RoadKeys, ASpaceTypedFirstOnAPageOpenedAgainGoesOnWithItsText)
{
    const QString name = QStringLiteral("Again");
    RoadSession road(x, home.path());
    const QString id = typeOnANewNotebook(road, name, QStringLiteral("Typedbykeys"));
    ASSERT_FALSE(id.isEmpty());
    const auto storedText = [&] {
        const QStringList pages = pageFiles(road.root(), id);
        return pages.isEmpty() ? QString() : textOnDisk(pages.constFirst());
    };
    const auto close = [&] {
        x.pressEscape();
        EXPECT_FALSE(waitForSteady(road.window, 2500, 15000).isNull()) << road.output();
        x.pressEscape();
        return waitForTitle(x, road.window.id, QStringLiteral("Corvantine"));
    };
    ASSERT_TRUE(close()) << road.output();
    ASSERT_TRUE(windowtest::waitFor([&] { return storedText() == u"Typedbykeys"; }, 20000))
        << "the first text is not kept: \"" << storedText().toStdString() << "\"";

    ASSERT_TRUE(road.open(kFirstCell, name));
    x.type(QStringLiteral(" space first"));
    ASSERT_TRUE(close()) << road.output();
    const QString expected = QStringLiteral("Typedbykeys space first");
    windowtest::waitFor([&] { return storedText() == expected; }, 20000);
    EXPECT_EQ(storedText(), expected) << road.output();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// On this desktop Ctrl+Backspace takes the word before the text cursor and Ctrl+Right goes
// to the next word, as in every other editor here; Home goes to the line's start. Ctrl+Delete
// takes the next word with its space, so that Ctrl+Shift+Right then selects the word after it.
TEST_F(RoadKeys, CtrlWithBackspaceAndTheArrowsWorksWordByWordOnAPage)
{
    RoadSession road(x, home.path());
    const QString id = typeOnANewNotebook(road, QStringLiteral("Words"),
                                          QStringLiteral("one two three four five"));
    ASSERT_FALSE(id.isEmpty());
    x.pressChord({XK_Control_L}, XK_BackSpace);
    x.pressKey(XK_Home);
    x.pressChord({XK_Control_L}, XK_Right);
    x.type(QStringLiteral("X"));
    x.pressChord({XK_Control_L}, XK_Right);
    x.pressChord({XK_Control_L}, XK_Delete);
    x.pressChord({XK_Control_L, XK_Shift_L}, XK_Right);
    x.type(QStringLiteral("Y"));
    // The keys reach the page's editor in order; closing the document keeps what they made.
    x.pressEscape();
    ASSERT_FALSE(waitForSteady(road.window, 2500, 15000).isNull()) << road.output();
    x.pressEscape();
    ASSERT_TRUE(waitForTitle(x, road.window.id, QStringLiteral("Corvantine"))) << road.output();
    const QString expected = QStringLiteral("one Xtwo Y");
    QString stored;
    windowtest::waitFor(
        [&] {
            const QStringList pages = pageFiles(road.root(), id);
            stored = pages.isEmpty() ? QString() : textOnDisk(pages.constFirst());
            return stored == expected;
        },
        20000);
    EXPECT_EQ(stored, expected) << road.output();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
