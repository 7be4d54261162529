// The document's bar in the program that tools/run started from a fresh home: its buttons
// stay where they are as the page counter goes from one page to the next, also when the page
// number gets a digit more or less, its page grid opens at the page shown, and a book's bar
// names the book and keeps its buttons apart in a window as narrow as a small screen.

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// Last: it brings Xlib's macros.
#include "road-page-steps.h"
#include "road-steps.h"

namespace {

using namespace windowtest;

class RoadBar : public RoadHome
{ };

// The bar's buttons before the page counter: Search, Pages, Add page and the previous page.
const QRect kButtonsBeforeCounter(573, 42, 432, 44);
// Search, Pages and Add page.
const QRect kButtonsBeforePrevious(573, 42, 345, 44);

// Pages added with the bar's button after the first, each shown as it comes, until the
// notebook has `count`; true once the last is drawn.
bool addPagesUpTo(XInput &x, RoadSession &road, const QString &id, int count)
{
    for (int pages = 2; pages <= count; ++pages) {
        x.click(road.onScreen(kAddPageButton));
        if (!windowtest::waitFor([&] { return pagesOnDisk(road.root(), id).size() == pages; },
                                 20000)) {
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
    // The pointer away from the buttons, which it would light.
    const QPoint away(640, 500);
    x.moveTo(road.onScreen(away));
    const QImage first = waitForSteady(road.window, 1000);
    ASSERT_FALSE(first.isNull());
    const auto one = compareWithReference(first, QStringLiteral("road-bar-first-of-one.png"));
    EXPECT_LT(one.share, 0.01) << one.describe();
    // The tenth is shown last.
    ASSERT_TRUE(addPagesUpTo(x, road, id, 10));
    x.moveTo(road.onScreen(away));
    const QImage tenth = waitForSteady(road.window, 1000);
    ASSERT_FALSE(tenth.isNull());
    // The count of pages gains a digit, "1 of 1" becoming "10 of 10": the buttons before the
    // previous page's (which the first page shows off) stay where they were.
    EXPECT_LT(
        differingShare(tenth.copy(kButtonsBeforePrevious), first.copy(kButtonsBeforePrevious)),
        0.001)
        << "the buttons moved as the count of pages gained a digit";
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
// page's number in bold (committed picture, checked by eye), not at the first page; the pages
// picked there are copied, cut, pasted and deleted.
TEST_F(RoadBar, ThePageGridOpensAtThePageShownAndItsPickedPagesMove)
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

    // Pages picked in the grid are copied, cut and deleted with the Edit menu's keys; a paste
    // goes after the last page picked. The grid shows pages 11 to 20 in two rows of five.
    const auto cell = [&](int index) {
        const int shown = index - 10;
        return road.onScreen(QPoint(136 + 240 * (shown % 5), shown < 5 ? 270 : 640));
    };
    const auto pagesBecome = [&](const std::function<bool(const QStringList &)> &expected) {
        return windowtest::waitFor([&] { return expected(pagesOnDisk(road.root(), id)); }, 20000);
    };
    const QStringList before = pagesOnDisk(road.root(), id);
    ASSERT_EQ(before.size(), 20);
    // Pages 11 and 12 copied after page 20.
    x.clickWith({XK_Control_L}, cell(10));
    x.clickWith({XK_Shift_L}, cell(11));
    x.pressChord({XK_Control_L}, XK_c);
    x.clickWith({XK_Control_L}, cell(19));
    x.pressChord({XK_Control_L}, XK_v);
    QStringList copied;
    EXPECT_TRUE(pagesBecome([&](const QStringList &pages) {
        copied = pages;
        return pages.size() == 22;
    })) << "the copied pages were not pasted: "
        << copied.size() << " pages\n"
        << road.output();
    ASSERT_EQ(copied.size(), 22);
    EXPECT_EQ(copied.mid(0, 20), before);
    EXPECT_FALSE(before.contains(copied.at(20)) || before.contains(copied.at(21)));
    EXPECT_NE(copied.at(20), copied.at(21));
    // The grid stays where it was: the next clicks land on the pages they name.
    ASSERT_FALSE(waitForSteady(road.window, 1000).isNull());
    // Page 13 cut and pasted after page 11: it changes places with page 12.
    x.clickWith({XK_Control_L}, cell(19));
    x.clickWith({XK_Control_L}, cell(12));
    x.pressChord({XK_Control_L}, XK_x);
    x.clickWith({XK_Control_L}, cell(10));
    x.pressChord({XK_Control_L}, XK_v);
    QStringList moved = copied;
    moved.move(12, 11);
    EXPECT_TRUE(pagesBecome([&](const QStringList &pages) { return pages == moved; }))
        << "the cut page did not move\n"
        << road.output();
    ASSERT_FALSE(waitForSteady(road.window, 1000).isNull());
    // Pages 11 and 12 (the one moved there) deleted.
    x.clickWith({XK_Control_L}, cell(11));
    x.pressKey(XK_Delete);
    QStringList left = moved;
    left.remove(10, 2);
    EXPECT_TRUE(pagesBecome([&](const QStringList &pages) { return pages == left; }))
        << "the picked pages were not deleted\n"
        << road.output();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// In a window as narrow as a 1024 by 700 screen, a book's bar holds its eleven buttons side
// by side, none under another (committed picture, checked by eye): at their full widths the
// buttons of the bar's end covered the selection tool's.
TEST_F(RoadBar, ABooksBarInANarrowWindowKeepsEveryButtonApart)
{
    const QString title = QStringLiteral("Harbour");
    const QString book = pandocBook(
        "---\ntitle: Harbour\nlang: en\n---\n\n# Tides\n\nThe tides of the harbour.\n", title);
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    ASSERT_TRUE(road.importAndOpenBook(book, title, 60000));
    ASSERT_FALSE(waitForSteady(road.window, 1000).isNull());

    const QSize narrow(1024, 700);
    const QImage shown = road.resizeWindow(narrow);
    ASSERT_FALSE(shown.isNull());

    // Close, Pen, Select, A-, A+, Contents, Search, Pages, Add page and the two arrows; two
    // buttons one over the other would be seen as one.
    const std::vector<QRect> buttons = roadsteps::barButtons(shown);
    EXPECT_EQ(buttons.size(), 11u);
    for (std::size_t i = 1; i < buttons.size(); ++i)
        EXPECT_GT(buttons[i].left(), buttons[i - 1].right() + 1)
            << "buttons " << i - 1 << " and " << i;
    const auto bar = compareWithReference(shown.copy(QRect(0, 40, narrow.width(), 48)),
                                          QStringLiteral("road-bar-book-narrow.png"));
    EXPECT_LT(bar.share, 0.01) << bar.describe();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// A book whose bar holds its name, from its title.
struct NamedBook
{
    const char *name;
    const char *title;
    // On a German desktop, whose buttons' words are longer.
    bool german = false;
    // How much of the bar the name keeps at least, from its left end to its ellipsis.
    int leastWidth = 0;
    // The text size's buttons, and the arrows of a bar whose buttons went as narrow as their
    // words.
    std::size_t squareButtons = 2;
};

void PrintTo(const NamedBook &book, std::ostream *os)
{
    *os << book.name;
}

class RoadBarName : public RoadHome, public ::testing::WithParamInterface<NamedBook>
{ };

// The bar's start up to the book's buttons, and where the name starts: right of the Close
// button.
const QRect kBarStart(0, 40, 640, 48);
constexpr int kNameLeft = 116;

// A book's name shows on its bar after the Close button, whole when it is short, cut short
// with an ellipsis when it is long but never to a few letters: in German the book's buttons
// took all but the name's first five letters, and at a count of four digits all of it. The
// page's tools and the book's buttons stay whole beside it (committed pictures, checked by
// eye).
TEST_P(RoadBarName, TheBooksNameShowsOnItsBar)
{
    const QString title = QString::fromLatin1(GetParam().title);
    const QByteArray markdown = "---\ntitle: " + QByteArray(GetParam().title)
        + "\nlang: en\n---\n\n# Tides\n\nThe tides of the harbour through the week.\n";
    const QString book = pandocBook(markdown.constData(), title);
    RoadSession road(x, home.path());
    if (GetParam().german) {
        road.setEnvironment(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
        road.setEnvironment(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
        road.unsetEnvironment(QStringLiteral("LC_ALL"));
        road.unsetEnvironment(QStringLiteral("LC_MESSAGES"));
    }
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    ASSERT_TRUE(road.importAndOpenBook(book, title, 60000));
    const QImage opened = waitForSteady(road.window, 1000);
    ASSERT_FALSE(opened.isNull());

    // Up to the next button, the pen's.
    const std::vector<QRect> buttons = roadsteps::barButtons(opened);
    const auto next = std::find_if(buttons.begin(), buttons.end(),
                                   [](const QRect &button) { return button.left() >= kNameLeft; });
    ASSERT_NE(next, buttons.end()) << "no buttons after the page's tools";
    const QRect name(kNameLeft, 50, next->left() - kNameLeft, 28);
    EXPECT_GT(roadsteps::inkIn(opened, name), 20) << "no name on the bar";
    const QRect written = roadsteps::darkBox(opened, name);
    EXPECT_GE(written.width(), GetParam().leastWidth) << "the name is cut to a few letters";
    // It leaves the text size's buttons whole.
    EXPECT_EQ(roadsteps::squareBarButtons(opened).size(), GetParam().squareButtons)
        << "no text size buttons";
    const auto bar = compareWithReference(
        opened.copy(kBarStart), QStringLiteral("road-bar-name-%1.png").arg(GetParam().name));
    EXPECT_LT(bar.share, 0.01) << bar.describe();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

INSTANTIATE_TEST_SUITE_P(
    Books, RoadBarName,
    ::testing::Values(
        NamedBook {"short", "Tides"},
        NamedBook {"long", "The Tides of the Harbour Through the Whole Week", false, 110},
        NamedBook {"german", "The Tides of the Harbour Through the Whole Week", true, 110, 4}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
