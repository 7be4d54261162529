// The document's bar in the program that tools/run started from a fresh home: its buttons
// stay where they are as the page counter goes from one page to the next, also when the page
// number gets a digit more or less.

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

TEST_F(RoadBar, TheButtonsStayPutAsThePageNumberGainsADigit)
{
    const QString name = QStringLiteral("Counted");
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QString id = road.openNewNotebook(name);
    ASSERT_FALSE(id.isEmpty());
    // Nine pages added after the first, each shown as it comes: the tenth is shown last.
    for (int pages = 2; pages <= 10; ++pages) {
        x.click(road.onScreen(kAddPageButton));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return pagesOnDisk(road.root(), id).size() == pages; }, 20000))
            << "page " << pages << " was not added\n"
            << road.output();
        // The new page takes the next click once it is drawn.
        ASSERT_FALSE(waitForSteady(road.window, 1000).isNull());
    }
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

} // namespace
