// A person renames a notebook in place on the program that tools/run started from a fresh
// home and paired with the printed code: from the bar over the grid and from the card's
// context menu, the name field shows the current name selected, then every letter typed as
// it is typed; the bar's "Cancel" ends the rename and the selection at its first click and
// keeps the old name, while Return keeps the typed one and gives the keyboard back to the
// grid, where Escape ends the selection. Only the window's mouse and keyboard
// are used; what the field holds is read from the window's pixels, against committed
// pictures of the field (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites them).

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using namespace windowtest;

// Where things are in the window, as the committed pictures show them: the context menu's
// "Rename" for a right click on the first card, the name field of the first card while it is
// renamed (its frame but for its top edge, on which the card's shadow falls while the pointer
// is over the card), and the bar's buttons while nothing is selected.
const QPoint kRenameMenuItem(293, 382);
const QRect kNameField(197, 448, 200, 20);
// The name in its place, left of the status icon that comes and goes with each upload.
const QRect kShownName = kNameField.adjusted(0, 0, -60, 0);
const QRect kNavigationBar(185, 42, 540, 44);

// A picture of the field against the committed one: small differences (the cursor's blink)
// are allowed, a field that shows other text or none is not.
constexpr double kFieldTolerance = 0.03;

QImage nameField(const RoadSession &road)
{
    return grabWindow(road.window).copy(kNameField);
}

// The field once it looks like the committed picture `name`, the last look after a while;
// without a reference (or while the references are rewritten), once it has settled.
ReferenceComparison compareFieldWhenShown(RoadSession &road, const QString &name)
{
    const QImage reference = roadReference(name.toLatin1().constData());
    if (reference.isNull() || qEnvironmentVariableIntValue("QZ_UPDATE_REFERENCES") == 1) {
        const QImage steady = waitForSteady(road.window, 1000);
        return compareWithReference(steady.isNull() ? QImage() : steady.copy(kNameField), name);
    }
    QImage shown;
    // The comparison says how far the field was from the reference when the wait ran out.
    (void)windowtest::waitFor(
        [&] {
            shown = nameField(road);
            return differingShare(shown, reference) < kFieldTolerance;
        },
        15000);
    return compareWithReference(shown, name);
}

// The right edge of the text inside the field, -1 without dark pixels: each typed letter
// moves it to the right.
int textRightEdge(const QImage &field)
{
    int edge = -1;
    // Inside the frame.
    for (int y = 5; y < field.height() - 5; ++y) {
        for (int x = 5; x < field.width() - 5; ++x) {
            if (qGray(field.pixel(x, y)) < 110)
                edge = std::max(edge, x);
        }
    }
    return edge;
}

class RoadRename : public RoadHome
{ };

struct RenameRoad
{
    const char *route;
    // Starts the rename of the first card, which is selected.
    std::function<void(XInput &, RoadSession &)> start;
    // Return keeps the typed name; otherwise the bar's "Cancel".
    bool keep;
};

TEST_F(RoadRename, TheNameFieldShowsTheNameAndEachTypedLetterAndCancelEndsItAtTheFirstClick)
{
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QString name = QStringLiteral("Trip");
    const QString id = road.createNotebook(name);
    ASSERT_FALSE(id.isEmpty());
    const QImage unselected = waitForSteady(road.window);
    ASSERT_FALSE(unselected.isNull());
    const QImage navigationBar = unselected.copy(kNavigationBar);
    const QImage shownName = unselected.copy(kShownName);

    const std::vector<RenameRoad> roads {
        {"the bar's Rename",
         [](XInput &x, RoadSession &road) { x.click(road.onScreen(kRenameBarButton)); }, false},
        {"the context menu's Rename",
         [](XInput &x, RoadSession &road) {
             // The menu opens where the right button went down.
             const QImage before = grabWindow(road.window);
             x.click(road.onScreen(kFirstCell), 3);
             // Mostly white on the white grid: a small share of the window changes.
             const QImage menu = waitForChange(road.window, before, 0.003, 10000);
             ASSERT_FALSE(menu.isNull()) << "no menu";
             x.click(road.onScreen(kRenameMenuItem));
         },
         false},
        {"the bar's Rename, kept with Return",
         [](XInput &x, RoadSession &road) { x.click(road.onScreen(kRenameBarButton)); }, true},
    };
    for (const RenameRoad &row : roads) {
        SCOPED_TRACE(row.route);
        x.click(road.onScreen(kFirstCell));
        ASSERT_TRUE(windowtest::waitFor(
            [&] {
                return differingShare(grabWindow(road.window).copy(kNavigationBar), navigationBar)
                    > 0.02;
            },
            10000))
            << "no selection: the bar differs in "
            << differingShare(grabWindow(road.window).copy(kNavigationBar), navigationBar);
        row.start(x, road);
        const auto selected = compareFieldWhenShown(road, QStringLiteral("road-rename-field.png"));
        EXPECT_LT(selected.share, kFieldTolerance) << selected.describe();

        // The offered name is selected: the first letter replaces it, and each letter shows
        // before the next is typed.
        int edge = -1;
        for (const QString &letter :
             {QStringLiteral("W"), QStringLiteral("a"), QStringLiteral("y")}) {
            const int before = edge;
            x.type(letter);
            EXPECT_TRUE(windowtest::waitFor(
                [&] {
                    const QImage now = nameField(road);
                    edge = textRightEdge(now);
                    return edge > before + 2
                        && (before >= 0 || differingShare(now, selected.shown) > kFieldTolerance);
                },
                10000))
                << "the letter " << letter.toStdString() << " does not show: the text ends at "
                << edge << ", it ended at " << before;
        }
        const auto typed
            = compareFieldWhenShown(road, QStringLiteral("road-rename-field-typed.png"));
        EXPECT_LT(typed.share, kFieldTolerance) << typed.describe();

        const QString kept = row.keep ? QStringLiteral("Way") : name;
        if (row.keep)
            x.pressReturn();
        else
            x.click(road.onScreen(kFirstBarButton));
        if (row.keep) {
            EXPECT_TRUE(windowtest::waitFor(
                [&] { return metadataOnDisk(road.root(), id).value("visibleName") == kept; },
                10000))
                << "the typed name is not kept";
            // The keyboard is back on the grid, where Escape ends the selection.
            x.pressEscape();
        }
        // One click (or Escape after Return): the selection ends, and the card shows its
        // name again.
        double bar = 1;
        double shown = 0;
        EXPECT_TRUE(windowtest::waitFor(
            [&] {
                const QImage now = grabWindow(road.window);
                bar = differingShare(now.copy(kNavigationBar), navigationBar);
                shown = row.keep ? 0 : differingShare(now.copy(kShownName), shownName);
                return bar < 0.01 && shown < 0.01;
            },
            10000))
            << (row.keep ? "Escape after Return did not end the selection"
                         : "the first click on Cancel did not end the rename and the selection")
            << ": the bar differs in " << bar << " from the one without a selection, the name in "
            << shown << " from the name before";
        EXPECT_EQ(metadataOnDisk(road.root(), id).value("visibleName").toString(), kept);
        ASSERT_FALSE(HasFailure());
    }
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
