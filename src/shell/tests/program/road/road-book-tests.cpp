// A real book as the program that tools/run started lays it out: Debian's packaging guide,
// imported by its path and opened at the text size it opens with. Its style sheets give line
// heights in CSS pixels, which once became percentages a hundred times too large: the guide's
// navigation bars then spread over pages of their own, and half of its pages held a few words
// each. Read from what the program stores of the book: its pages.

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
    road.importByPath(QStringLiteral(
        "/usr/share/doc/ubuntu-packaging-guide-epub/ubuntu-packaging-guide.epub"));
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

} // namespace
