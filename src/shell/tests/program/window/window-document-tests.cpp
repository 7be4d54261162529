// Documents in the program's own window, as a person uses them: the program is paired with the
// local cloud by typing a one-time code, a notebook of the library is opened with a double
// click, strokes are drawn with the mouse and the document is closed; the page file on disk
// then holds the strokes. The document view matches the committed picture of it (checked by
// eye; QZ_UPDATE_REFERENCES=1 rewrites it). Documents that cannot be opened stay closed, a
// locked document opened with its password loses its padlock, a document in a window of its
// own is let go when that window closes, and an account without the right to edit gets a page
// that takes no ink. A notebook page is drawn the same on Qt Quick's software scene graph, which
// a machine without a graphics processor runs the program with.

// Last: it brings Xlib's macros.
#include "window-library.h"

namespace {

using namespace windowtest;

class DocumentWindow : public LibraryWindow
{ };

// The scene graph the program is started with: its own default, or the software one of a
// virtual machine or a remote desktop.
struct QuickBackend
{
    const char *name;
    // QT_QUICK_BACKEND's value; null leaves the program's default.
    const char *value;
};

// Names the row in the test's listing.
void PrintTo(const QuickBackend &backend, std::ostream *out)
{
    *out << backend.name;
}

class DocumentBackendWindow : public DocumentWindow,
                              public ::testing::WithParamInterface<QuickBackend>
{ };

TEST_P(DocumentBackendWindow, DrawsOnANotebookPageAndTheClosedDocumentHoldsTheStrokes)
{
    const QuickBackend backend = GetParam();
    if (backend.value)
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QString::fromLatin1(backend.value));
    ASSERT_TRUE(signIn());
    EXPECT_EQ(x.title(window.id), QStringLiteral("Corvantine"));

    ASSERT_FALSE(openForInput(kFirstCell, QStringLiteral("Notes")).isNull());

    x.drag(onScreen({300, 300}), onScreen({700, 340}));
    x.drag(onScreen({320, 400}), onScreen({680, 380}));

    const QString referenceName = QStringLiteral("document-view.png");
    windowtest::ReferenceComparison drawn;
    if (backend.value) {
        drawn.shown = windowtest::waitForReference(window, referenceName);
        drawn.actualPath = QDir(QCoreApplication::applicationDirPath())
                               .filePath(QStringLiteral("corvantine-document-view-%1.png")
                                             .arg(QString::fromLatin1(backend.name)));
        drawn.shown.save(drawn.actualPath);
        drawn.referencePath = QStringLiteral(QZ_WINDOW_REFERENCE_DIR "/") + referenceName;
    } else {
        drawn = windowtest::compareWhenShown(window, referenceName);
        EXPECT_LT(drawn.share, 0.01) << drawn.describe();
    }
    // Each scene graph draws text its own way; where there is none, on the page with its
    // strokes and on the bar's buttons beside their labels, every scene graph draws the
    // reference. The strokes differ a little from run to run with the pace of the drag's
    // events; a page drawn out of place differs in a tenth of the window or more.
    const QImage reference = QImage(drawn.referencePath).convertToFormat(QImage::Format_RGB32);
    const struct
    {
        const char *name;
        QRect area;
    } textless[] = {
        {"page", QRect(0, 88, 1270, 787)},
        {"the pen button left of its label", QRect(166, 46, 24, 36)},
        {"the search button left of its label", QRect(599, 46, 20, 36)},
    };
    for (const auto &area : textless) {
        EXPECT_LT(
            windowtest::differingShare(drawn.shown.copy(area.area), reference.copy(area.area)),
            0.01)
            << area.name << ": " << drawn.describe();
    }

    // The next page is blank; back again, the strokes are still there.
    const QPoint onStroke(500, 320);
    ASSERT_TRUE(inkNear(drawn.shown, onStroke));
    x.click(onScreen(kNextPageButton));
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return !inkNear(windowtest::grabWindow(window), onStroke); }, 10000));
    x.click(onScreen(kPreviousPageButton));
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            return windowtest::differingShare(windowtest::grabWindow(window), drawn.shown) < 0.001;
        },
        10000));

    // Closing the document lets it go, and its page is stored.
    x.click(onScreen(kCloseDocumentButton));
    EXPECT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    EXPECT_TRUE(windowtest::waitFor([&] { return strokesOnDisk(pagePath(notes)) == 2; }, 20000))
        << "strokes on disk: " << strokesOnDisk(pagePath(notes)) << "\n"
        << program->output().toStdString();
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, DocumentBackendWindow,
                         ::testing::Values(QuickBackend {"Default", nullptr},
                                           QuickBackend {"Software", "software"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Typing on the first page of a notebook that has no text yet: the keys (letters, Return, the
// arrows, Backspace) become page text, drawn where the page text begins; undo takes the typing away
// and redo brings it back; the closed document's page file holds the text.
TEST_F(DocumentWindow, TypedKeysBecomePageTextThatUndoTakesBack)
{
    ASSERT_TRUE(signIn());
    const QImage blank = openForInput(kFirstCell, QStringLiteral("Notes"));
    ASSERT_FALSE(blank.isNull());

    x.type(QStringLiteral("Hello"));
    x.pressReturn();
    // A slip mended with the arrow keys and Backspace.
    x.type(QStringLiteral("second lixne"));
    x.pressKey(XK_Left);
    x.pressKey(XK_Left);
    x.pressKey(XK_BackSpace);
    // On a loaded machine the keys can reach the program further apart than two pictures a
    // moment apart, so a window that stopped changing may hold half the typing: it has all
    // shown once the window is its reference but for a caret (a slip left unmended differs in
    // 0.06 % of the window).
    const QImage typed
        = windowtest::waitForLook(window,
                                  QImage(QStringLiteral(QZ_WINDOW_REFERENCE_DIR "/typed-text.png"))
                                      .convertToFormat(QImage::Format_RGB32),
                                  20000, 0.0002);
    ASSERT_GT(windowtest::differingShare(typed, blank), 0.0005) << "nothing typed showed\n"
                                                                << program->output().toStdString();
    const auto shown = windowtest::compareWithReference(typed, QStringLiteral("typed-text.png"));
    EXPECT_LT(shown.share, 0.005) << shown.describe();

    // Each undo step takes some of the typing away, until the page is as it was.
    int steps = 0;
    QImage now = typed;
    while (steps < 30 && !now.isNull() && windowtest::differingShare(now, blank) > 0) {
        x.pressChord({XK_Control_L}, XK_z);
        ++steps;
        now = waitForChange(window, now, 0, 10000);
    }
    ASSERT_FALSE(now.isNull()) << "undo step " << steps << " changed nothing";
    EXPECT_EQ(windowtest::differingShare(now, blank), 0.0) << "after " << steps << " undo steps";
    ASSERT_GT(steps, 0);
    // The program takes the keys one after another, however fast they come.
    for (int i = 0; i < steps; ++i)
        x.pressChord({XK_Control_L, XK_Shift_L}, XK_z);
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return windowtest::differingShare(windowtest::grabWindow(window), typed) < 0.0005; },
        10000));

    x.click(onScreen(kCloseDocumentButton));
    EXPECT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return textOnDisk(pagePath(notes)) == QStringLiteral("Hello\nsecond line"); }, 20000))
        << "text on disk: " << textOnDisk(pagePath(notes)).toStdString() << "\n"
        << program->output().toStdString();
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// A page added from the bar goes after the page shown, one added from the page grid at the
// end; either way the view shows the new page and the document's page list holds it.
TEST_F(DocumentWindow, PagesAddedFromTheBarAndTheGridAreShown)
{
    ASSERT_TRUE(signIn());
    const QString root = libraryRoot(home.path());
    const QStringList before = pagesOnDisk(root, notes.id);
    ASSERT_EQ(before.size(), 2);
    ASSERT_FALSE(openForInput(kFirstCell, QStringLiteral("Notes")).isNull());

    const struct
    {
        const char *name;
        bool fromGrid;
        QPoint button;
        // Where the new page lands in the page list.
        int index;
        const char *reference;
    } rows[] = {
        // After the page shown, the first.
        {"bar", false, kAddPageButton, 1, "page-added-from-bar.png"},
        // At the end.
        {"grid", true, kAddPageCell, 3, "page-added-from-grid.png"},
    };
    QStringList pages = before;
    for (const auto &row : rows) {
        const QStringList earlier = pages;
        if (row.fromGrid) {
            const QImage page = windowtest::grabWindow(window);
            x.click(onScreen(kPagesButton));
            ASSERT_FALSE(waitForChange(window, page).isNull()) << row.name;
        }
        const QImage clicked = windowtest::grabWindow(window);
        x.click(onScreen(row.button));
        EXPECT_TRUE(windowtest::waitFor(
            [&] {
                pages = pagesOnDisk(root, notes.id);
                return pages.size() == earlier.size() + 1;
            },
            10000))
            << row.name << ": " << pages.join(' ').toStdString();
        ASSERT_EQ(pages.size(), earlier.size() + 1) << row.name;
        QStringList others = pages;
        others.removeAt(row.index);
        EXPECT_EQ(others, earlier) << row.name;
        // The bar names the new page as the one shown, once the page is drawn (a loaded
        // machine may take a while over its tiles).
        ASSERT_FALSE(waitForChange(window, clicked, 0.0001).isNull()) << row.name;
        const QImage reference(QStringLiteral(QZ_WINDOW_REFERENCE_DIR "/")
                               + QLatin1String(row.reference));
        const QImage shown = windowtest::waitForLook(
            window, reference.convertToFormat(QImage::Format_RGB32), 10000);
        const auto compared
            = windowtest::compareWithReference(shown, QString::fromLatin1(row.reference));
        EXPECT_LT(compared.share, 0.005) << row.name << ": " << compared.describe();
    }
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// Two long, brisk mouse strokes side by side: the ballpoint's ink does not skip inside them,
// on screen as soon as each is drawn and once the worker's tiles hold them.
TEST_F(DocumentWindow, BriskLongStrokesShowNoWhiteInside)
{
    ASSERT_TRUE(signIn());
    ASSERT_FALSE(openForInput(kFirstCell, QStringLiteral("Notes")).isNull());
    const QPoint starts[] = {{100, 300}, {100, 400}};
    const QPoint run(1050, 20);
    QImage drawn[2];
    for (int i = 0; i < 2; ++i) {
        x.drag(onScreen(starts[i]), onScreen(starts[i] + run), 40);
        // Until the whole stroke shows; a gap that stays fails below.
        (void)windowtest::waitFor(
            [&] {
                drawn[i] = windowtest::grabWindow(window);
                return unevenInk(drawn[i], starts[i], starts[i] + run).isEmpty();
            },
            10000);
    }
    // The worker's tiles take the strokes over from the live layer.
    const QImage tiles = windowtest::waitForSteady(window, 1500);
    ASSERT_FALSE(tiles.isNull());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(unevenInk(drawn[i], starts[i], starts[i] + run), QList<int>()) << "drawn";
        EXPECT_EQ(unevenInk(tiles, starts[i], starts[i] + run), QList<int>()) << "tiles";
    }
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// Documents that cannot be opened as they are: the window says why or asks first, and the
// document stays closed (the title names no document) until the person says otherwise.
TEST_F(DocumentWindow, DocumentsThatCannotOpenAsTheyAreStayClosed)
{
    ASSERT_TRUE(signIn());
    const struct
    {
        const char *name;
        QPoint cell;
        const char *reference;
    } rows[] = {
        // A format newer than this program reads: the unsupported-version dialog.
        {"newer format", kSecondCell, "unsupported-version-dialog.png"},
        // A password-locked document asks for its password; Escape cancels.
        {"password", kThirdCell, "password-dialog.png"},
    };
    for (const auto &row : rows) {
        x.doubleClick(onScreen(row.cell));
        const QImage asked = waitForChange(window, library);
        ASSERT_FALSE(asked.isNull()) << row.name;
        const auto shown
            = windowtest::compareWithReference(asked, QString::fromLatin1(row.reference));
        EXPECT_LT(shown.share, 0.01) << row.name << ": " << shown.describe();
        EXPECT_EQ(x.title(window.id), QStringLiteral("Corvantine")) << row.name;

        x.pressEscape();
        const QImage after = waitForChange(window, asked);
        ASSERT_FALSE(after.isNull()) << row.name;
        // The library again, no longer dimmed by a dialog (the double click left the cell
        // selected, so the picture is not quite the one before).
        EXPECT_EQ(after.pixel(1200, 800), qRgb(255, 255, 255)) << row.name;
        EXPECT_EQ(x.title(window.id), QStringLiteral("Corvantine")) << row.name;
    }
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// A password-locked document opened with its password loses its padlock in the library: it no
// longer needs the password it was given.
TEST_F(DocumentWindow, APasswordThatOpensTheDocumentTakesItsPadlockAway)
{
    ASSERT_TRUE(signIn());
    const QPoint padlock(720, 310);
    ASSERT_TRUE(inkNear(library, padlock)) << "the locked cover shows its padlock";
    x.doubleClick(onScreen(kThirdCell));
    const QImage asked = waitForChange(window, library);
    ASSERT_FALSE(asked.isNull());
    x.type(QStringLiteral("secret"));
    x.pressReturn();
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine - Locked")))
        << program->output().toStdString();
    ASSERT_FALSE(waitForChange(window, asked).isNull()) << "the page is not shown";
    x.click(onScreen(kCloseDocumentButton));
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    const QImage closed = waitForChange(window, asked, 0.01, 10000);
    ASSERT_FALSE(closed.isNull());
    const auto unlocked
        = windowtest::compareWithReference(closed, QStringLiteral("unlocked-library.png"));
    EXPECT_LT(unlocked.share, 0.01) << unlocked.describe();
    EXPECT_FALSE(inkNear(closed, padlock)) << "the padlock is gone";
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// A document in a window of its own holds the document open until that window closes: the
// stroke drawn there reaches the page file once Escape has closed the window, and the main
// window never showed the document.
TEST_F(DocumentWindow, ClosingTheDocumentsOwnWindowLetsTheDocumentGo)
{
    ASSERT_TRUE(signIn());
    x.click(onScreen(kFirstCell), 3);
    // The context menu, whose first item opens the document in a window of its own.
    ASSERT_FALSE(waitForChange(window, library, 0.001, 10000).isNull()) << "no context menu";
    x.click(onScreen(kFirstCell + QPoint(30, 15)));

    const QString title = QStringLiteral("Corvantine - Notes");
    windowtest::XWindowInfo child;
    ASSERT_TRUE(windowtest::waitFor(
        [&] {
            for (const auto &shown : x.topLevelWindows()) {
                if (shown.title == title && shown.id != window.id)
                    child = shown;
            }
            return child.id != 0;
        },
        10000))
        << program->output().toStdString();
    EXPECT_EQ(x.title(window.id), QStringLiteral("Corvantine"));
    const windowtest::ShownWindow own {child.geometry.size(), child.geometry.topLeft(), child.id};
    ASSERT_FALSE(windowtest::waitForSteady(own, 1000).isNull()) << "the page does not settle";
    const QPoint origin = child.geometry.topLeft();
    x.drag(origin + QPoint(200, 300), origin + QPoint(600, 360));
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return inkNear(windowtest::grabWindow(own), QPoint(400, 330)); }, 10000))
        << "no stroke shown";
    // While the window is open the stroke waits for a quiet moment (ten seconds) before it
    // is stored; letting the document go stores it at once.
    EXPECT_NE(strokesOnDisk(pagePath(notes)), 1);

    x.focus(child.id);
    x.pressEscape();
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            for (const auto &shown : x.topLevelWindows()) {
                if (shown.id == child.id)
                    return false;
            }
            return true;
        },
        10000));
    EXPECT_TRUE(windowtest::waitFor([&] { return strokesOnDisk(pagePath(notes)) == 1; }, 6000))
        << "strokes on disk: " << strokesOnDisk(pagePath(notes)) << "\n"
        << program->output().toStdString();
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// An account whose token lacks the editing scope opens documents to read: a drag over the
// page leaves it as it was, on screen and on disk.
TEST_F(DocumentWindow, WithoutTheEditScopeAPageTakesNoInk)
{
    localcloud::testing::ServerOptions options;
    options.scopes = QStringLiteral("sync:tortoise hws");
    ASSERT_TRUE(signIn(options));
    const QImage before = openForInput(kFirstCell, QStringLiteral("Notes"));
    ASSERT_FALSE(before.isNull());

    x.drag(onScreen({300, 300}), onScreen({700, 340}));
    // A stroke taken would show at once and stay; the page stays as it was.
    const QImage after = windowtest::waitForSteady(window, 1500);
    ASSERT_FALSE(after.isNull());
    EXPECT_LT(windowtest::differingShare(after, before), 0.0005);

    x.click(onScreen(kCloseDocumentButton));
    EXPECT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    // Once the program has ended, whatever it had to store is on disk.
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
    EXPECT_LE(strokesOnDisk(pagePath(notes)), 0);
}

} // namespace
