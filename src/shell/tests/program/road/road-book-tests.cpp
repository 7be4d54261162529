// Books as the program that tools/run started lays them out, imported by their path and opened
// at the text size they open with. Debian's packaging guide: its style sheets give line
// heights in CSS pixels, which once became percentages a hundred times too large: the guide's
// navigation bars then spread over pages of their own, and half of its pages held a few words
// each (read from what the program stores of the book: its pages). Books made of drawings, read
// from what the window shows. A book's links, clicked in the window.

#include "epub-book.h"

#include <QDir>
#include <QFile>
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

// The rows of the paper that hold ink, in runs: one run a line of text, its underline with it
// across the few rows between.
std::vector<QRect> inkLinesOn(const QImage &shown, const QRect &paper)
{
    constexpr int underlineGap = 5;
    std::vector<QRect> lines;
    for (int y = paper.top() + 2; y < paper.bottom() - 2; ++y) {
        const QRect row(paper.left() + 2, y, paper.width() - 4, 1);
        if (roadsteps::inkIn(shown, row) == 0)
            continue;
        if (lines.empty() || lines.back().bottom() < y - underlineGap)
            lines.emplace_back(row);
        else
            lines.back().setBottom(y);
    }
    // Each line as wide as its ink.
    for (QRect &line : lines) {
        int left = line.right();
        int right = line.left();
        for (int x = line.left(); x <= line.right(); ++x) {
            if (roadsteps::inkIn(shown, QRect(x, line.top(), 1, line.height())) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        line.setLeft(left);
        line.setRight(right);
    }
    return lines;
}

// The rows of an area that the blue picture crosses: many blue pixels each, where the blue of
// a link's letters and underline fills a few rows of a line.
int blueRowsIn(const QImage &shown, const QRect &area)
{
    int rows = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int blue = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = shown.pixelColor(x, y);
            blue += colour.blue() > 160 && colour.red() < 100 && colour.green() < 100 ? 1 : 0;
        }
        rows += blue > 60 ? 1 : 0;
    }
    return rows;
}

// A click on a link of a book once did nothing but leave a dot. A link to a later chapter
// shows that chapter's page (a picture here); a link to the web is handed to the desktop's
// handler (a stand-in of xdg-open, which writes down what it was given), and the page stays.
TEST_F(RoadBook, ALinkClickedInABookLeadsToItsChapterAndAWebLinkToTheDesktop)
{
    const QString opener = home.filePath(QStringLiteral("opener"));
    const QString opened = home.filePath(QStringLiteral("opened.txt"));
    ASSERT_TRUE(QDir().mkpath(opener));
    {
        QFile script(opener + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.toUtf8() + "'\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    epubtest::Book book = epubtest::Book::simple(
        {"<h1><a href=\"ch3.xhtml\">Onwards to the harbour</a></h1>"
         "<h1><a href=\"https://example.org/tides\">The tides online</a></h1>",
         "<p>The second chapter stands between.</p>", "<p><img src=\"blue.png\" alt=\"\"/></p>"});
    book.files.insert(QStringLiteral("OEBPS/blue.png"), epubtest::pngBytes({800, 800}));
    book.files[QStringLiteral("OEBPS/content.opf")].replace(
        "<item id=\"ncx\"",
        "<item id=\"blue\" href=\"blue.png\" media-type=\"image/png\"/>"
        "<item id=\"ncx\"");
    const QString path = home.filePath(QStringLiteral("linked.epub"));
    ASSERT_TRUE(book.writeZip(path));

    RoadSession road(x, home.path());
    road.setEnvironment(QStringLiteral("PATH"),
                        opener + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    ASSERT_TRUE(road.importAndOpenBook(path, QStringLiteral("A Test Book"), 180000));
    const QImage first = waitForSteady(road.window, 1500);
    ASSERT_FALSE(first.isNull());
    const QRect paper = roadsteps::paperOnScreen(first);
    ASSERT_FALSE(paper.isEmpty());
    const std::vector<QRect> lines = inkLinesOn(first, paper);
    ASSERT_GE(lines.size(), 2u) << "the first page shows no two links";
    ASSERT_LT(blueRowsIn(first, paper), 100) << "the book opened on its picture";

    x.click(road.onScreen(lines.at(1).center()));
    const auto handedOver = [&] {
        QFile file(opened);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    EXPECT_TRUE(windowtest::waitFor([&] { return !handedOver().isEmpty(); }, 30000))
        << "the web link was not handed to the desktop\n"
        << road.output();
    EXPECT_EQ(handedOver().trimmed(), QStringLiteral("https://example.org/tides"));
    const QImage stayed = waitForSteady(road.window, 1000);
    EXPECT_LT(blueRowsIn(stayed, paper), 100) << "the web link turned the page";

    x.click(road.onScreen(lines.at(0).center()));
    // The third chapter's picture, more than 300 rows high on the paper shown.
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return blueRowsIn(grabWindow(road.window), paper) > 250; }, 30000))
        << "the link did not lead to its chapter\n"
        << road.output();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
