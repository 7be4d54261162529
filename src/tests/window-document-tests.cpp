// Documents in the program's own window, as a person uses them: the program is paired with the
// local cloud by typing a one-time code, a notebook of the library is opened with a double
// click, strokes are drawn with the mouse and the document is closed; the page file on disk
// then holds the strokes. The document view matches the committed picture of it (checked by
// eye; QZ_UPDATE_REFERENCES=1 rewrites it). Documents that cannot be opened stay closed, a
// locked document opened with its password loses its padlock, a document in a window of its
// own is let go when that window closes, and an account without the right to edit gets a page
// that takes no ink.

// Last: it brings Xlib's macros.
#include "window-library.h"

namespace {

using namespace windowtest;

class DocumentWindow : public LibraryWindow
{ };

TEST_F(DocumentWindow, DrawsOnANotebookPageAndTheClosedDocumentHoldsTheStrokes)
{
    ASSERT_TRUE(signIn());
    EXPECT_EQ(x.title(window.id), QStringLiteral("Corvantine"));

    const QImage opened = openByDoubleClick(kFirstCell);
    ASSERT_FALSE(opened.isNull()) << program->output().toStdString();
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine - Notes")));
    // The page needs a moment to take input after its first tiles.
    QTest::qWait(1000);

    x.drag(onScreen({300, 300}), onScreen({700, 340}));
    x.drag(onScreen({320, 400}), onScreen({680, 380}));
    QTest::qWait(1500);

    const auto drawn = windowtest::compareWithReference(windowtest::grabWindow(window),
                                                        QStringLiteral("document-view.png"));
    EXPECT_LT(drawn.share, 0.01) << drawn.describe();

    // The next page is blank; back again, the strokes are still there.
    const QPoint onStroke(500, 320);
    ASSERT_TRUE(inkNear(drawn.shown, onStroke));
    x.click(onScreen(kNextPageButton));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !inkNear(windowtest::grabWindow(window), onStroke); }, 10000));
    x.click(onScreen(kPreviousPageButton));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return windowtest::differingShare(windowtest::grabWindow(window), drawn.shown) < 0.001;
        },
        10000));

    // Closing the document lets it go, and its page is stored.
    x.click(onScreen(kCloseDocumentButton));
    EXPECT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return strokesOnDisk(pagePath(notes)) == 2; }, 20000))
        << "strokes on disk: " << strokesOnDisk(pagePath(notes)) << "\n"
        << program->output().toStdString();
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
    QTest::qWait(1000);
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
    QTest::qWait(500);
    x.click(onScreen(kFirstCell + QPoint(30, 15)));

    const QString title = QStringLiteral("Corvantine - Notes");
    windowtest::XWindowInfo child;
    ASSERT_TRUE(QTest::qWaitFor(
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
    QTest::qWait(2000);
    const QPoint origin = child.geometry.topLeft();
    x.drag(origin + QPoint(200, 300), origin + QPoint(600, 360));
    QTest::qWait(1000);
    // While the window is open the stroke waits for a quiet moment (ten seconds) before it
    // is stored; letting the document go stores it at once.
    EXPECT_NE(strokesOnDisk(pagePath(notes)), 1);

    x.focus(child.id);
    QTest::qWait(200);
    x.pressEscape();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto &shown : x.topLevelWindows()) {
                if (shown.id == child.id)
                    return false;
            }
            return true;
        },
        10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return strokesOnDisk(pagePath(notes)) == 1; }, 6000))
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
    const QImage opened = openByDoubleClick(kFirstCell);
    ASSERT_FALSE(opened.isNull()) << program->output().toStdString();
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine - Notes")));
    QTest::qWait(1000);
    const QImage before = windowtest::grabWindow(window);

    x.drag(onScreen({300, 300}), onScreen({700, 340}));
    QTest::qWait(1500);
    EXPECT_LT(windowtest::differingShare(windowtest::grabWindow(window), before), 0.0005);

    x.click(onScreen(kCloseDocumentButton));
    EXPECT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    QTest::qWait(2000);
    EXPECT_LE(strokesOnDisk(pagePath(notes)), 0);
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

} // namespace
