// Strokes drawn with the mouse are on disk a few seconds after the pen lifts, however the
// program ends: killed three seconds after the last stroke, it leaves a page file that reads
// and holds every stroke, and the next start opens the page as it was drawn, with what an
// interrupted store left beside the file gone.

// Last: it brings Xlib's macros.
#include "window-library.h"

namespace {

using namespace windowtest;

class StoreKillWindow : public LibraryWindow
{
protected:
    // The second start of the program on the same home: the account is kept, and the
    // library comes as it was, without the wizard.
    bool startAgain()
    {
        const QImage before = library;
        program = std::make_unique<ProgramRun>(home.path());
        const auto shown = program->waitForWindow();
        if (!shown) {
            ADD_FAILURE() << program->output().toStdString();
            return false;
        }
        window = *shown;
        // The thumbnails come in the background, the stored page's among them.
        if (!windowtest::waitFor(
                [&] {
                    return windowtest::differingShare(windowtest::grabWindow(window), before)
                        < 0.02;
                },
                30000)) {
            ADD_FAILURE() << "the library did not show\n" << program->output().toStdString();
            return false;
        }
        library = windowtest::waitForSteady(window, 1500);
        return !library.isNull();
    }
};

TEST_F(StoreKillWindow, StrokesSurviveAKillThreeSecondsAfterThePenLifts)
{
    ASSERT_TRUE(signIn());
    ASSERT_FALSE(openForInput(kFirstCell, QStringLiteral("Notes")).isNull());

    const QPoint strokes[][2] = {
        {{300, 300}, {700, 340}},
        {{320, 400}, {680, 380}},
        {{300, 480}, {650, 520}},
        {{350, 580}, {600, 580}},
    };
    for (const auto &stroke : strokes) {
        x.drag(onScreen(stroke[0]), onScreen(stroke[1]));
        ASSERT_TRUE(windowtest::waitFor(
            [&] { return inkNear(windowtest::grabWindow(window), (stroke[0] + stroke[1]) / 2); },
            10000))
            << "no stroke shown";
    }
    // The time from the pen's lift to the kill is what the test is about: the program has
    // taken the last stroke once it shows.
    QTest::qWait(3000);
    const QImage drawn = windowtest::grabWindow(window);
    ASSERT_TRUE(program->kill());

    const QString page = pagePath(notes);
    EXPECT_EQ(strokesOnDisk(page), int(std::size(strokes))) << program->output().toStdString();

    // What a store killed in its middle leaves: part of a page beside the page file.
    QFile stored(page);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray storedBytes = stored.readAll();
    QFile partial(page + QStringLiteral(".tmp"));
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    partial.write(storedBytes.left(storedBytes.size() / 2));
    partial.close();

    ASSERT_TRUE(startAgain());
    const QImage reopened = openByDoubleClick(kFirstCell);
    ASSERT_FALSE(reopened.isNull()) << program->output().toStdString();
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine - Notes")));

    const auto shown
        = windowtest::compareWhenShown(window, QStringLiteral("document-after-kill.png"));
    EXPECT_LT(shown.share, 0.01) << shown.describe();
    EXPECT_LT(windowtest::differingShare(shown.shown, drawn), 0.01)
        << "the page shows otherwise than before the kill: " << shown.describe();
    EXPECT_FALSE(QFile::exists(page + QStringLiteral(".tmp")));
    EXPECT_EQ(strokesOnDisk(page), int(std::size(strokes)));
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

} // namespace
