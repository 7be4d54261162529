// The document's bar in the program that tools/run started from a fresh home: its buttons
// stay where they are as the page counter goes from one page to the next, also when the page
// number gets a digit more or less, and its page grid opens at the page shown.

#include <QTest>

#include <gtest/gtest.h>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using namespace windowtest;

class RoadBar : public RoadHome
{ };

// The bar's buttons before the page counter: Search, Pages, Add page and the previous page.
const QRect kButtonsBeforeCounter(660, 42, 432, 44);

// Pages added with the bar's button after the first, each shown as it comes, until the
// notebook has `count`; true once the last is drawn.
bool addPagesUpTo(XInput &x, RoadSession &road, const QString &id, int count)
{
    for (int pages = 2; pages <= count; ++pages) {
        x.click(road.onScreen(kAddPageButton));
        if (!QTest::qWaitFor([&] { return pagesOnDisk(road.root(), id).size() == pages; }, 20000)) {
            ADD_FAILURE() << "page " << pages << " was not added\n" << road.output();
            return false;
        }
        // The new page takes the next click once it is drawn.
        if (waitForSteady(road.window, 1000).isNull())
            return false;
    }
    return true;
}

TEST_F(RoadBar, TheButtonsStayPutAsThePageNumberGainsADigit)
{
    const QString name = QStringLiteral("Counted");
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QString id = road.openNewNotebook(name);
    ASSERT_FALSE(id.isEmpty());
    // The tenth is shown last.
    ASSERT_TRUE(addPagesUpTo(x, road, id, 10));
    const QImage tenth = waitForSteady(road.window, 1000);
    ASSERT_FALSE(tenth.isNull());
    x.click(road.onScreen(kPreviousPageButton));
    const QImage ninth = waitForChange(road.window, tenth, 0.00001, 20000);
    ASSERT_FALSE(ninth.isNull()) << "the previous page did not show";
    const QImage settled = waitForSteady(road.window, 1000);
    EXPECT_LT(
        differingShare(settled.copy(kButtonsBeforeCounter), tenth.copy(kButtonsBeforeCounter)),
        0.001)
        << "the buttons moved as the page number lost a digit";
    const auto bar = compareWithReference(settled, QStringLiteral("road-bar-ninth-of-ten.png"));
    EXPECT_LT(bar.share, 0.01) << bar.describe();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// The page grid opens where the page shown is, far down a notebook of twenty pages, with that
// page's number in bold (committed picture, checked by eye), not at the first page.
TEST_F(RoadBar, ThePageGridOpensAtThePageShown)
{
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QString id = road.openNewNotebook(QStringLiteral("Long"));
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(addPagesUpTo(x, road, id, 20));
    const QImage last = waitForSteady(road.window, 1000);
    x.click(road.onScreen(kPreviousPageButton));
    ASSERT_FALSE(waitForChange(road.window, last, 0.00001, 20000).isNull())
        << "the previous page did not show";
    ASSERT_FALSE(waitForSteady(road.window, 1000).isNull());
    x.click(road.onScreen(kPagesButton));
    // The thumbnails come in the background, one after another.
    const auto grid
        = road.compareWhenSettled(QStringLiteral("road-bar-grid-at-page-shown.png"), 30000);
    EXPECT_LT(grid.share, 0.01) << grid.describe();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
