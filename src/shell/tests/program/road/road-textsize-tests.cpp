// A real book read at every text size in the program that tools/run started: imported by its
// path, opened, and made larger and smaller with the bar's A+ and A- buttons, past the size
// it was opened at and back. Every size shows the book's text while and after it is laid
// out, and the size it was opened at looks again as it did then: the same page, the same
// page count. Read from the window's pixels.

#include "epub-book.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

// Last: it brings Xlib's macros.
#include "road-page-steps.h"
#include "road-steps.h"

namespace {

using namespace windowtest;

// Real books as their Debian packages install them, and the titles they are shown under.
struct RealBook
{
    const char *name;
    const char *path;
    const char *title;
};

// Names the book in CTest's list instead of its bytes.
void PrintTo(const RealBook &book, std::ostream *os)
{
    *os << book.name;
}

class RoadTextSize : public RoadHome, public ::testing::WithParamInterface<RealBook>
{ };

// The document bar's buttons for a smaller and a larger text, where the window draws them:
// the page counter before them is as wide as the book's page count, which changes from book
// to book and with every new layout.
std::optional<QPoint> sizeButton(const QImage &window, bool larger)
{
    const std::vector<QRect> buttons = roadsteps::textSizeButtons(window);
    if (buttons.empty())
        return std::nullopt;
    return buttons[larger ? 1 : 0].center();
}

// Ink on the paper shown: the book's text, or what the program says over the page.
int inkOnPaper(const QImage &shown)
{
    const QRect paper = roadsteps::paperOnScreen(shown);
    return paper.isEmpty() ? 0 : roadsteps::inkIn(shown, paper);
}

class RoadTextSizeDrawings : public RoadHome
{ };

// A click with the pen, the tool a book opens with, leaves a faint dot that a person hardly
// finds again: it kept the book's text size as it was for good. The size changes over it; a
// stroke keeps the size as it is until Ctrl+Z takes it back.
TEST_F(RoadTextSizeDrawings, AClicksDotLeavesTheTextSizeFreeAndAStrokeTakenBackDoesToo)
{
    QByteArray chapter;
    for (int i = 0; i < 30; ++i)
        chapter += "<p>The harbour lights burn over the water in paragraph " + QByteArray::number(i)
            + ".</p>";
    const QString path = home.path() + QStringLiteral("/tap.epub");
    ASSERT_TRUE(epubtest::Book::simple({chapter}).writeZip(path));
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QString title = QStringLiteral("A Test Book");
    ASSERT_TRUE(road.importAndOpenBook(path, title, 60000));
    const QImage opened = waitForSteady(road.window, 1500);
    ASSERT_FALSE(opened.isNull());
    const std::vector<QRect> sizeButtons = roadsteps::textSizeButtons(opened);
    ASSERT_EQ(sizeButtons.size(), 2u) << "no text size buttons on the bar";
    const QString root = libraryRoot(home.path());
    const QString id = storedEntryId(root, title);
    const auto storedScale = [&] {
        QFile content(root + QLatin1Char('/') + id + QStringLiteral(".content"));
        if (!content.open(QIODevice::ReadOnly))
            return 0.0;
        return QJsonDocument::fromJson(content.readAll()).object().value("textScale").toDouble();
    };
    ASSERT_EQ(storedScale(), 1.0);
    const auto strokesStored = [&] {
        const QStringList pages = pagesOnDisk(root, id);
        return pages.isEmpty() ? -1
                               : strokesOnDisk(root + QLatin1Char('/') + id + QLatin1Char('/')
                                               + pages.first() + QStringLiteral(".qz"));
    };
    const auto larger = [&] {
        const QImage before = waitForSteady(road.window, 1000);
        x.click(road.onScreen(sizeButtons[1].center()));
        // What the window says, or the new layout.
        return !waitForChange(road.window, before, 0.0005, 30000).isNull();
    };

    // Right of the lines. The dot is faint: the page's file tells that it is there.
    const QRect paper = roadsteps::paperOnScreen(opened);
    x.click(road.onScreen(QPoint(paper.right() - 80, paper.top() + 300)));
    ASSERT_TRUE(windowtest::waitFor([&] { return strokesStored() == 1; }, 30000))
        << "no dot stored: " << strokesStored() << "\n"
        << road.output();
    ASSERT_TRUE(larger()) << road.output();
    EXPECT_TRUE(windowtest::waitFor([&] { return storedScale() == 1.25; }, 60000))
        << "the dot keeps the text size at " << storedScale() << "\n"
        << road.output();

    // A stroke stays beside its text: the size stays too, until the stroke is taken back.
    ASSERT_FALSE(waitForSteady(road.window, 1500, 60000).isNull());
    x.drag(road.onScreen(QPoint(paper.right() - 120, paper.top() + 400)),
           road.onScreen(QPoint(paper.right() - 40, paper.top() + 440)));
    ASSERT_TRUE(windowtest::waitFor([&] { return strokesStored() == 2; }, 30000))
        << "no stroke stored: " << strokesStored() << "\n"
        << road.output();
    ASSERT_TRUE(larger()) << road.output();
    ASSERT_FALSE(waitForSteady(road.window, 1500).isNull());
    EXPECT_EQ(storedScale(), 1.25);
    x.pressChord({XK_Control_L}, XK_z);
    ASSERT_FALSE(waitForSteady(road.window, 500).isNull());
    ASSERT_TRUE(larger()) << road.output();
    EXPECT_TRUE(windowtest::waitFor([&] { return storedScale() == 1.5; }, 60000))
        << "the stroke taken back keeps the text size at " << storedScale() << "\n"
        << road.output();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

TEST_P(RoadTextSize, EverySizeShowsTheBooksTextAndTheOpeningSizeLooksAsItDid)
{
    const QString title = QString::fromLatin1(GetParam().title);
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    // The packaging guide's import took more than 30 s in a sanitizer build on 2 cores while
    // the other tests of the run started beside it.
    ASSERT_TRUE(road.importAndOpenBook(QString::fromLatin1(GetParam().path), title, 180000));
    const QImage opened = waitForSteady(road.window, 1500);
    ASSERT_FALSE(opened.isNull());
    ASSERT_GT(inkOnPaper(opened), 0) << "the book's first page is blank";

    // Four times larger, six times smaller (to the smallest size), twice larger: the size the
    // book was opened at comes twice on the way.
    struct Step
    {
        bool larger;
        double scale;
    };
    std::vector<Step> steps;
    for (double scale : {1.25, 1.5, 1.75, 2.0})
        steps.push_back({true, scale});
    for (double scale : {1.75, 1.5, 1.25, 1.0, 0.75, 0.5})
        steps.push_back({false, scale});
    for (double scale : {0.75, 1.0})
        steps.push_back({true, scale});

    // A size button is disabled while the book is laid out anew, and a click on it then does
    // nothing: each is clicked once its label is drawn dark again, the pointer elsewhere, so
    // that the size reached is the one each step names.
    const auto enabledIn = [](const QImage &window, bool larger) {
        const std::optional<QPoint> centre = sizeButton(window, larger);
        if (!centre)
            return false;
        // The label, inside the button's ground.
        const QImage shown = window.copy(QRect(*centre - QPoint(14, 12), QSize(28, 24)));
        int darkest = 255;
        for (int row = 0; row < shown.height(); ++row) {
            for (int column = 0; column < shown.width(); ++column)
                darkest = std::min(darkest, qGray(shown.pixel(column, row)));
        }
        return darkest < 96;
    };
    const auto enabled = [&](bool larger) { return enabledIn(grabWindow(road.window), larger); };
    // Both are disabled until a new layout has ended.
    const auto laidOut
        = [&](const QImage &window) { return enabledIn(window, true) || enabledIn(window, false); };
    // Where the button is drawn now, once it is enabled.
    const auto clickSize = [&](bool larger) {
        const std::optional<QPoint> button = sizeButton(grabWindow(road.window), larger);
        ASSERT_TRUE(button) << "no text size buttons on the bar";
        x.click(road.onScreen(*button));
    };
    const QPoint away(1240, 800);
    QImage before = opened;
    for (const Step &step : steps) {
        // A large book is laid out on the program's lowest-priority threads.
        ASSERT_TRUE(windowtest::waitFor([&] { return enabled(step.larger); }, 180000))
            << "the button for " << step.scale << " stays disabled\n"
            << road.output();
        ASSERT_NO_FATAL_FAILURE(clickSize(step.larger));
        x.moveTo(road.onScreen(away));
        // Until the window settles, every picture of it shows ink on the paper.
        int blankPictures = 0;
        QImage last;
        QImage shown;
        const bool changed = windowtest::waitFor(
            [&] {
                last = grabWindow(road.window);
                if (inkOnPaper(last) == 0)
                    ++blankPictures;
                return differingShare(last, before) > 0.002;
            },
            // The disabled buttons alone change too little: the change is the new layout's
            // first page, which beside a full sanitizer run took longer than half a minute.
            180000);
        ASSERT_TRUE(changed) << "no change at " << step.scale << "\n" << road.output();
        QElapsedTimer settling;
        settling.start();
        QImage previous = last;
        qint64 quietSince = 0;
        // Settled once the layout has ended and nothing changed for two seconds; sampled
        // meanwhile for blank paper.
        while (settling.elapsed() < 180000) {
            QTest::qWait(100);
            shown = grabWindow(road.window);
            if (inkOnPaper(shown) == 0)
                ++blankPictures;
            if (differingShare(shown, previous) > 0) {
                previous = shown;
                quietSince = settling.elapsed();
            } else if (settling.elapsed() - quietSince > 2000 && laidOut(shown)) {
                break;
            }
        }
        EXPECT_EQ(blankPictures, 0) << "blank paper on the way to " << step.scale;
        EXPECT_GT(inkOnPaper(shown), 0) << "blank page at " << step.scale;
        if (step.scale == 1.0) {
            EXPECT_LT(differingShare(shown, opened), 0.01)
                << "the opening size looks otherwise than when the book opened";
        }
        before = shown;
    }

    // A drawing belongs to its page, not to the text beside it: with one on the book, the
    // text size stays and the window says why.
    // Drawn once the last size is laid out: a layout still under way ends at its size.
    ASSERT_TRUE(windowtest::waitFor([&] { return enabled(true); }, 180000))
        << "the last size is not laid out\n"
        << road.output();
    const QPoint strokeFrom(450, 400);
    const QPoint strokeTo(800, 440);
    x.drag(road.onScreen(strokeFrom), road.onScreen(strokeTo));
    // A thin line changes too few pixels to tell from the window's other changes: its ink.
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return inkNear(grabWindow(road.window), (strokeFrom + strokeTo) / 2); }, 10000))
        << "the stroke did not show";
    const QImage withStroke = waitForSteady(road.window, 1000);
    // Left of where the message's text begins: the bar's dark ground.
    const QPoint barBackground = kRoadNotificationBand.topLeft() + QPoint(5, 5);
    const auto messageShown
        = [&] { return qGray(grabWindow(road.window).pixel(barBackground)) < 128; };
    // The size buttons wait, disabled, while the view learns whether the new stroke's page
    // holds drawings; a click meanwhile does nothing, and a person clicks again.
    bool told = false;
    for (int click = 0; click < 6 && !told; ++click) {
        ASSERT_NO_FATAL_FAILURE(clickSize(true));
        told = windowtest::waitFor(messageShown, 10000);
    }
    ASSERT_TRUE(told) << "no word of why the text size stays\n" << road.output();
    // The message comes once the view has decided: no new layout is on its way.
    const QRect aboveTheBar(0, 0, withStroke.width(), kRoadNotificationBand.top());
    EXPECT_LT(
        differingShare(grabWindow(road.window).copy(aboveTheBar), withStroke.copy(aboveTheBar)),
        0.001)
        << "the book changed its text size under the drawing";
}

INSTANTIATE_TEST_SUITE_P(
    Books, RoadTextSize,
    ::testing::Values(RealBook {"LiveManual", "/usr/share/doc/live-manual/epub/live-manual.en.epub",
                                "Live Systems Manual"},
                      RealBook {
                          "PackagingGuide",
                          "/usr/share/doc/ubuntu-packaging-guide-epub/ubuntu-packaging-guide.epub",
                          "Ubuntu Packaging Guide"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
