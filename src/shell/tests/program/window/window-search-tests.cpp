// The search of an open document as a person uses it: a PDF handed to the program on its
// command line joins the library, is opened, and the search bar, opened with its button,
// takes the typed term at once. Stepping through the hits turns to each hit's page, only the
// hits of the page shown are tinted there, and a new term replaces the hits of the last. Pictures
// are committed beside the tests (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites them).

#include "pdf-builder.h"

#include <QDirIterator>

// Last: it brings Xlib's macros.
#include "road-page-steps.h"

namespace {

using namespace windowtest;

// Where things are in the window (window coordinates), as the committed pictures show them.
const QPoint kDocumentSearchButton(646, 62);
const QPoint kSearchField(503, 111);
const QPoint kPreviousHitButton(661, 111);
const QPoint kNextHitButton(816, 111);
// Below the bar and the search header: the page and the desk around it.
constexpr int kPageTop = 140;
// The search header alone, whose field and counter are a small part of the whole window.
const QRect kSearchHeaderBand(0, 90, 1270, 44);

// Share of the header's pixels that differ from the committed picture's header.
double headerShare(const ReferenceComparison &comparison)
{
    const QImage reference(comparison.referencePath);
    return differingShare(comparison.shown.copy(kSearchHeaderBand),
                          reference.convertToFormat(QImage::Format_RGB32).copy(kSearchHeaderBand));
}

using roadsteps::Band;
using roadsteps::describe;

// The bands of rows below the header with pixels of the search highlights' tint.
std::vector<Band> tintedBands(const QImage &image)
{
    return roadsteps::tintedRows(image, kPageTop);
}

// Dark ink of the page's text anywhere in the rows of the band.
bool inkIn(const QImage &image, const Band &band)
{
    return roadsteps::inkIn(image, band.across(image)) > 0;
}

// The lines of a PDF's pages: each line's height above the page's bottom (points) and text.
using PdfLines = QList<QList<std::pair<double, QByteArray>>>;

class SearchWindow : public LibraryWindow
{
protected:
    // Three pages: the word once on the first, none on the second, and twice on the third
    // higher up, each at a height of its own and all within the first screen of a page.
    SearchWindow()
    {
        writeHarbour({{{560, "The harbour at dawn"}},
                      {{600, "Nothing to find"}},
                      {{780, "harbour lights"}, {700, "the old harbour walls"}}});
    }

    // Harbour.pdf of these pages, handed to the program on its command line.
    void writeHarbour(const PdfLines &pages)
    {
        pdftest::PdfBuilder pdf;
        for (const auto &lines : pages) {
            pdftest::PageContent page;
            for (const auto &[y, text] : lines)
                page.content += pdftest::textAt(72, y, 28, text);
            pdf.addPage(page);
        }
        const QString path = home.path() + QStringLiteral("/Harbour.pdf");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(pdf.build());
        arguments = {path};
    }

    bool imported() const
    {
        QDirIterator files(libraryRoot(home.path()), {QStringLiteral("*.metadata")}, QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly)
                && QJsonDocument::fromJson(file.readAll()).object().value("visibleName")
                    == QStringLiteral("Harbour"))
                return true;
        }
        return false;
    }

    void saveForLooking(const QImage &image, const QString &name) const
    {
        image.save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
    }

    // Clicks and waits until the window has changed and settled.
    QImage clickAndSettle(QPoint at, const QImage &before)
    {
        x.click(onScreen(at));
        return waitForChange(window, before, 0.0005, 30000);
    }

    // Clicks and waits until the window shows what `shows` looks for: the hit's label can
    // settle before the page it turns to is drawn, on a loaded machine.
    template<typename Shows>
    QImage clickUntilShown(QPoint at, const QImage &before, Shows shows)
    {
        if (clickAndSettle(at, before).isNull())
            return {};
        return waitUntilShown(window, shows);
    }

    // Signs in, opens the imported document and opens its search bar; false when one of
    // them fails.
    bool openSearchBar()
    {
        if (!signIn())
            return false;
        if (!windowtest::waitFor([&] { return imported(); }, 20000)) {
            ADD_FAILURE() << program->output().toStdString();
            return false;
        }
        // The newest document comes first in the grid; its thumbnail comes in the background.
        library = waitForSteady(window, 1500);
        if (library.isNull()) {
            ADD_FAILURE() << "the library with the document does not settle";
            return false;
        }
        saveForLooking(library, QStringLiteral("corvantine-search-library.png"));
        x.doubleClick(onScreen(kFirstCell));
        if (!waitForTitle(x, window.id, QStringLiteral("Corvantine - Harbour"))) {
            ADD_FAILURE() << "the document did not open; the window's title is "
                          << x.title(window.id).toStdString() << "\n"
                          << program->output().toStdString();
            return false;
        }
        const QImage opened = waitForChange(window, library);
        if (opened.isNull()) {
            ADD_FAILURE() << "the opened document is not drawn";
            return false;
        }
        saveForLooking(opened, QStringLiteral("corvantine-search-opened.png"));
        const QImage open = clickAndSettle(kDocumentSearchButton, opened);
        saveForLooking(open, QStringLiteral("corvantine-search-bar.png"));
        if (open.isNull())
            ADD_FAILURE() << "the search bar did not open";
        return !open.isNull();
    }
};

TEST_F(SearchWindow, SteppingThroughHitsTurnsToEachHitsPage)
{
    // The field has the keyboard as soon as the bar opens: the term goes straight in.
    ASSERT_TRUE(openSearchBar());
    x.type(QStringLiteral("harbour"));
    x.pressReturn();
    // The typed term shows before the search has run.
    const QImage firstHit = waitUntilShown(
        window, [](const QImage &shown) { return tintedBands(shown).size() == 1; });
    const auto first = compareWithReference(firstHit, QStringLiteral("search-first-page.png"));
    EXPECT_LT(first.share, 0.01) << first.describe();
    const std::vector<Band> firstBands = tintedBands(firstHit);
    ASSERT_EQ(firstBands.size(), 1u) << describe(firstBands);
    EXPECT_TRUE(inkIn(firstHit, firstBands[0]));

    // The next hit is on the third page: the view turns to it, and what is tinted is that
    // page's two hits over that page's own words.
    const QImage thirdPage = clickUntilShown(kNextHitButton, firstHit, [&](const QImage &shown) {
        return tintedBands(shown).size() == 2 && !inkIn(shown, firstBands[0]);
    });
    ASSERT_FALSE(thirdPage.isNull());
    const auto third = compareWithReference(thirdPage, QStringLiteral("search-third-page.png"));
    EXPECT_LT(third.share, 0.01) << third.describe();
    const std::vector<Band> thirdBands = tintedBands(thirdPage);
    ASSERT_EQ(thirdBands.size(), 2u) << describe(thirdBands);
    for (const Band &band : thirdBands) {
        EXPECT_FALSE(band.overlaps(firstBands[0])) << describe(thirdBands);
        EXPECT_TRUE(inkIn(thirdPage, band))
            << "a highlight over blank paper: " << describe(thirdBands);
    }
    EXPECT_FALSE(inkIn(thirdPage, firstBands[0])) << "the first page is still shown";

    // The last hit is on the same page; stepping back twice turns back to the first page.
    const QImage lastHit = clickAndSettle(kNextHitButton, thirdPage);
    ASSERT_FALSE(lastHit.isNull());
    EXPECT_EQ(describe(tintedBands(lastHit)), describe(thirdBands));
    const QImage backOnThird = clickAndSettle(kPreviousHitButton, lastHit);
    ASSERT_FALSE(backOnThird.isNull());
    const QImage backOnFirst
        = clickUntilShown(kPreviousHitButton, backOnThird, [&](const QImage &shown) {
              return describe(tintedBands(shown)) == describe(firstBands);
          });
    ASSERT_FALSE(backOnFirst.isNull());
    EXPECT_EQ(describe(tintedBands(backOnFirst)), describe(firstBands));
    EXPECT_LT(differingShare(backOnFirst, firstHit), 0.002);

    // A new term replaces the hits of the last one: only its own hit, on the third page.
    // The program takes the click (which gives the field the keyboard) before the keys.
    x.click(onScreen(kSearchField));
    x.pressChord({XK_Control_L}, XK_a);
    x.type(QStringLiteral("walls"));
    x.pressReturn();
    const QImage walls = waitUntilShown(window, [&](const QImage &shown) {
        const std::vector<Band> bands = tintedBands(shown);
        return bands.size() == 1 && bands[0].overlaps(thirdBands[1]);
    });
    const std::vector<Band> wallsBands = tintedBands(walls);
    ASSERT_EQ(wallsBands.size(), 1u) << describe(wallsBands);
    EXPECT_TRUE(wallsBands[0].overlaps(thirdBands[1])) << describe(wallsBands);

    // A term without a hit says so, where the counter stands; once nothing was said at all.
    x.click(onScreen(kSearchField));
    x.pressChord({XK_Control_L}, XK_a);
    x.type(QStringLiteral("lighthouse"));
    x.pressReturn();
    const QImage none
        = waitUntilShown(window, [](const QImage &shown) { return tintedBands(shown).empty(); });
    const auto said = compareWhenShown(window, QStringLiteral("search-no-results.png"));
    EXPECT_LT(said.share, 0.01) << said.describe();
    EXPECT_LT(headerShare(said), 0.002) << said.describe();
    EXPECT_TRUE(tintedBands(none).empty()) << describe(tintedBands(none));

    // Closed and opened again, the document's search starts empty: the field kept the term
    // of the document searched before.
    x.click(onScreen(kCloseDocumentButton));
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    const QImage closed = waitForSteady(window, 1500);
    x.doubleClick(onScreen(kFirstCell));
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine - Harbour")));
    const QImage reopened = waitForChange(window, closed);
    ASSERT_FALSE(reopened.isNull());
    const QImage barAgain = clickAndSettle(kDocumentSearchButton, reopened);
    ASSERT_FALSE(barAgain.isNull());
    const auto empty = compareWhenShown(window, QStringLiteral("search-bar-reopened.png"));
    EXPECT_LT(empty.share, 0.01) << empty.describe();
    EXPECT_LT(headerShare(empty), 0.002) << empty.describe();
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// Hits low on their pages, below what the view shows of a page when it turns to it (fitted
// to the width, the view shows the upper part of a page): stepping to a hit scrolls the view
// until the hit is in it, over its words, on the page shown as on one turned to.
class LowHitsSearchWindow : public SearchWindow
{
protected:
    LowHitsSearchWindow()
    {
        writeHarbour({{{760, "The harbour at dawn"}, {110, "harbour walls at dusk"}},
                      {{150, "a harbour seal"}}});
    }
};

TEST_F(LowHitsSearchWindow, SteppingToAHitScrollsItIntoView)
{
    ASSERT_TRUE(openSearchBar());
    x.type(QStringLiteral("harbour"));
    x.pressReturn();
    const int pageAreaBottom = windowtest::grabWindow(window).height() - 1;
    // The active hit, tinted over its words, whole inside the page area.
    const auto activeHitShown = [&](const QImage &shown) {
        const std::vector<Band> active
            = roadsteps::tintedRows(shown, kPageTop, roadsteps::Tint::Active);
        return active.size() == 1 && active[0].top > kPageTop && active[0].bottom < pageAreaBottom
            && inkIn(shown, active[0]);
    };
    const struct
    {
        const char *name;
        // The hit button clicked; none for the search itself.
        std::optional<QPoint> button;
        // The committed picture of the step, if any.
        const char *reference;
    } steps[] = {
        {"the first hit, at the top of the first page", {}, nullptr},
        {"the next, low on the same page", kNextHitButton, nullptr},
        {"the next, low on the second page", kNextHitButton, "search-low-hit.png"},
        {"back, low on the first page", kPreviousHitButton, nullptr},
        {"back, at the top of the first page", kPreviousHitButton, nullptr},
    };
    QImage shown = windowtest::grabWindow(window);
    for (const auto &step : steps) {
        if (step.button)
            clickAndSettle(*step.button, shown);
        shown = waitUntilShown(window, activeHitShown);
        const std::vector<Band> active
            = roadsteps::tintedRows(shown, kPageTop, roadsteps::Tint::Active);
        ASSERT_EQ(active.size(), 1u) << step.name << ": " << describe(active);
        EXPECT_GT(active[0].top, kPageTop) << step.name;
        EXPECT_LT(active[0].bottom, pageAreaBottom) << step.name;
        EXPECT_TRUE(inkIn(shown, active[0])) << step.name << ": a highlight over blank paper";
        if (step.reference) {
            const auto picture = compareWithReference(shown, QLatin1String(step.reference));
            EXPECT_LT(picture.share, 0.01) << picture.describe();
        }
    }
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// A search started on a later page, and a word broken at a line's end: pages with the word
// on the first, second and last, a word broken by a hyphen on the second, and none on the
// third.
class LaterPageSearchWindow : public SearchWindow
{
protected:
    LaterPageSearchWindow()
    {
        writeHarbour({{{560, "The harbour at dawn"}},
                      {{600, "Parame-"}, {560, "ters of the harbour"}},
                      {{600, "Nothing to find"}},
                      {{780, "harbour lights"}}});
    }

    // The bar with the page number and the search header with the hit counter, and where
    // in it the two numbers stand.
    static QImage counters(const QImage &window) { return window.copy(0, 40, 1270, 94); }
    static constexpr QRect kHitCounterInBand {712, 60, 56, 22};
    static constexpr QRect kPageNumberInBand {1108, 12, 56, 22};

    // Types the term over the field's and waits until the counters look like the committed
    // picture `name`, or hold still when it is being made.
    ReferenceComparison search(const QString &term, const QString &name)
    {
        x.click(onScreen(kSearchField));
        x.pressChord({XK_Control_L}, XK_a);
        x.type(term);
        x.pressReturn();
        const QImage reference = qEnvironmentVariableIntValue("QZ_UPDATE_REFERENCES") == 1
            ? QImage()
            : QImage(QStringLiteral(QZ_WINDOW_REFERENCE_DIR "/") + name)
                  .convertToFormat(QImage::Format_RGB32);
        QImage shown;
        if (reference.isNull()
            || !windowtest::waitFor(
                [&] {
                    shown = counters(windowtest::grabWindow(window));
                    return numbersAgree(shown, reference, 0.01);
                },
                20000))
            shown = counters(waitForSteady(window, 1500));
        return compareWithReference(shown, name);
    }
    // The band within `within` of the reference's, and each number in it too: a digit is a
    // small part of the band, and a page turned late changes the band by less than a percent.
    static bool numbersAgree(const QImage &band, const QImage &reference, double within)
    {
        if (differingShare(band, reference) >= within)
            return false;
        return std::all_of(
            std::begin(kNumbersInBand), std::end(kNumbersInBand), [&](const QRect &number) {
                return differingShare(band.copy(number), reference.copy(number)) < within;
            });
    }
    static constexpr QRect kNumbersInBand[] = {kHitCounterInBand, kPageNumberInBand};
};

// Each row searches from the page the one before left shown: the counter gives the hit's
// place in the document's order, and the view goes to the first hit at or after the page
// shown, wrapping to the document's start.
TEST_F(LaterPageSearchWindow, ASearchGoesForwardFromThePageShownAndCountsInTheDocumentsOrder)
{
    ASSERT_TRUE(openSearchBar());
    // To the last page.
    QImage shown = windowtest::grabWindow(window);
    for (int turn = 0; turn < 3; ++turn) {
        shown = clickAndSettle(kNextPageButton, shown);
        ASSERT_FALSE(shown.isNull()) << "turn " << turn;
    }
    const struct
    {
        const char *name;
        const char *term;
        // Pages turned back before the search.
        int back;
        // The committed picture of the page number and the counter.
        const char *reference;
    } rows[] = {
        {"from the last page, its hit is the last", "harbour", 0, "search-from-last-page.png"},
        {"from the page before, forward to the last", "harbour", 1, "search-from-last-page.png"},
        {"nothing after the page: to the first hit", "parameters", 0,
         "search-wrapped-to-broken-word.png"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        for (int turn = 0; turn < row.back; ++turn) {
            shown = clickAndSettle(kPreviousPageButton, windowtest::grabWindow(window));
            ASSERT_FALSE(shown.isNull());
        }
        const auto said = search(QLatin1String(row.term), QLatin1String(row.reference));
        EXPECT_LT(said.share, 0.01) << said.describe();
        EXPECT_TRUE(numbersAgree(
            said.shown, QImage(said.referencePath).convertToFormat(QImage::Format_RGB32), 0.01))
            << "a number differs: " << said.describe();
    }
    // The word broken at the line's end is tinted over its two parts, once the page that the
    // search went to is drawn.
    const QImage tinted = waitUntilShown(
        window, [](const QImage &shown) { return tintedBands(shown).size() == 2; });
    EXPECT_EQ(tintedBands(tinted).size(), 2u) << describe(tintedBands(tinted));
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

} // namespace
