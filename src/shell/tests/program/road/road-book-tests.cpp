// Books as the program that tools/run started lays them out, imported by their path and opened
// at the text size they open with. Debian's packaging guide: its style sheets give line
// heights in CSS pixels, which once became percentages a hundred times too large: the guide's
// navigation bars then spread over pages of their own, and half of its pages held a few words
// each (read from what the program stores of the book: its pages). Books made of drawings, read
// from what the window shows.

#include "epub-book.h"

#include <QTest>

#include <gtest/gtest.h>

// Last: it brings Xlib's macros.
#include "road-page-steps.h"
#include "road-steps.h"

namespace {

using namespace windowtest;

class RoadBook : public RoadHome
{ };

TEST_F(RoadBook, APackagingGuidesLineHeightsInPixelsKeepItsPagesFull)
{
    const QString title = QStringLiteral("Ubuntu Packaging Guide");
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    road.importByPath(
        QStringLiteral("/usr/share/doc/ubuntu-packaging-guide-epub/ubuntu-packaging-guide.epub"));
    QString id;
    // Its import took more than 30 s in a sanitizer build on 2 cores beside the run's other tests.
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return !(id = roadsteps::storedEntryId(home.path(), title)).isEmpty(); }, 180000))
        << road.output();
    ASSERT_FALSE(waitForSteady(road.window, 1500).isNull());
    ASSERT_TRUE(road.open(kFirstCell, title));
    // The book's pages once its layout has ended: their count stays.
    QStringList pages;
    qsizetype last = -1;
    ASSERT_TRUE(windowtest::waitFor(
        [&] {
            pages = pagesOnDisk(road.root(), id);
            const bool steady = pages.size() > 1 && pages.size() == last;
            last = pages.size();
            return steady;
        },
        180000))
        << road.output();
    // 790 pages with the fonts the program brings; 1,606 while a line height of 32 pixels
    // was 3,200 %.
    EXPECT_LT(pages.size(), 1000) << "the guide's pages are half empty";
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// A fixed-layout book whose pages are SVG text, each line a tspan at its own place: once only
// the first line of a page was drawn, cut at the right, and the print held none of its words.
// The page shows each of its lines; the search finds a word of a later line there and tints it.
TEST_F(RoadBook, APageOfSvgTextShowsEveryLineAndTheSearchFindsItsWords)
{
    const QList<QByteArray> lines {"Il en avait souvent rêvé, au moins depuis la",
                                   "commune où il était né ; un jour",
                                   "il partirait vers la mer, disait-il,",
                                   "et les bateaux le prendraient.",
                                   "Au loin brillait le phare blanc",
                                   "Jeanne|Berthe"};
    const QString book = home.filePath(QStringLiteral("drawn-text.epub"));
    ASSERT_TRUE(epubtest::svgTextBook({lines, {"La seconde page."}}, false).writeZip(book));
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    ASSERT_TRUE(road.importAndOpenBook(book, QStringLiteral("Pages of Drawn Text"), 180000));
    const QImage opened = waitForSteady(road.window, 1500);
    ASSERT_FALSE(opened.isNull());

    // The rows of the paper that hold ink, in runs: one run a line.
    const QRect paper = roadsteps::paperOnScreen(opened);
    ASSERT_FALSE(paper.isEmpty());
    std::vector<std::pair<int, int>> inkLines;
    for (int y = paper.top() + 2; y < paper.bottom() - 2; ++y) {
        if (roadsteps::inkIn(opened, QRect(paper.left() + 2, y, paper.width() - 4, 1)) == 0)
            continue;
        if (!inkLines.empty() && inkLines.back().second >= y - 1)
            inkLines.back().second = y;
        else
            inkLines.emplace_back(y, y);
    }
    EXPECT_GE(inkLines.size(), std::size_t(lines.size())) << "the page shows fewer lines";

    x.pressChord({XK_Control_L}, XK_f);
    ASSERT_FALSE(waitForChange(road.window, opened, 0.0005, 10000).isNull()) << "no search bar";
    x.type(QStringLiteral("phare"));
    const QImage typed = waitForSteady(road.window, 500);
    x.pressReturn();
    // The word stands on the fifth line: its tint lies below the first line's.
    const int firstLineBottom = inkLines.empty() ? 0 : inkLines.front().second;
    const auto found = [&](const QImage &now) {
        if (differingShare(now, typed) < 0.0005)
            return false;
        for (const roadsteps::Band &band : roadsteps::tintedRows(now, firstLineBottom + 1)) {
            if (roadsteps::inkIn(now, band.across(now)) > 20)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(windowtest::waitFor([&] { return found(grabWindow(road.window)); }, 60000))
        << "\"phare\" is not found on the page\n"
        << road.output();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// A comic whose spine lists its pictures themselves, with no XHTML around them: its pages came
// out blank. The first page shows its picture, as large as the page's text area allows.
TEST_F(RoadBook, AComicWhoseSpineListsItsPicturesShowsThemAsPages)
{
    const QString book = home.filePath(QStringLiteral("comic.epub"));
    ASSERT_TRUE(epubtest::pictureSpineBook({{"image/png", epubtest::pngBytes({300, 800})},
                                            {"image/png", epubtest::pngBytes({800, 300})}})
                    .writeZip(book));
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    ASSERT_TRUE(road.importAndOpenBook(book, QStringLiteral("A Comic"), 180000));
    const QImage opened = waitForSteady(road.window, 1500);
    ASSERT_FALSE(opened.isNull());
    const QRect paper = roadsteps::paperOnScreen(opened);
    ASSERT_FALSE(paper.isEmpty());
    // The picture's blue, from the top of the page's text area to its bottom.
    int top = opened.height();
    int bottom = -1;
    for (int y = paper.top(); y <= paper.bottom(); ++y) {
        for (int x = paper.left(); x <= paper.right(); ++x) {
            const QColor colour = opened.pixelColor(x, y);
            if (colour.blue() > 160 && colour.red() < 100 && colour.green() < 100) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(bottom, 0) << "the page is blank";
    EXPECT_GT(bottom - top, paper.height() * 3 / 4) << "the picture is not fitted to the page";
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
