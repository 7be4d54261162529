/*
 * Calls the mirror's functions directly in place of a scene and checks what is stored and which
 * signals follow. No worker or event loop takes part, so a signal has been delivered by the time
 * the call returns. The cases separate values that are announced on each report from those
 * announced only on a change, and cover signals derived from another value, their order and the
 * defaults.
 */
#include "sceneview/scenestatemirror.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Centred on x = 0: it reaches from -702 to 702 across and from 0 to 1872 down.
const QRectF kPortrait(-702, 0, 1404, 1872);

TEST(SceneStateMirror, ARuleMarkedAlwaysAnnouncesARepeatAndTheOthersOnlyAChange)
{
    struct Row
    {
        const char *name;
        // A pointer to the signal lets one loop spy on a different signal for each row. It fits
        // because the signals in the table take no arguments.
        void (SceneStateMirror::*signal)();
        std::function<void(SceneStateMirror &)> apply;
        std::function<bool(const SceneStateMirror &)> stored;
        // With true, an equal second report is announced again, giving 2 signals; with false only
        // the first one is, giving 1.
        bool always;
    };
    const QRectF rect(1, 2, 3, 4);
    using M = SceneStateMirror;
    // In the rows marked false the value must differ from a new mirror's, or the first call would
    // announce nothing and the count would be 0. Rows marked true may repeat the starting value:
    // no page text, text shown and kPortrait are what the mirror begins with, and they still count
    // 2.
    const std::vector<Row> rows = {
        {"undo", &M::undoAvailableChanged, [](M &m) { m.mirrorUndoAvailable(true); },
         [](const M &m) { return m.undoAvailable(); }, true},
        {"redo", &M::redoAvailableChanged, [](M &m) { m.mirrorRedoAvailable(true); },
         [](const M &m) { return m.redoAvailable(); }, true},
        {"bounds", &M::boundingRectChanged, [&](M &m) { m.mirrorBoundingRect(rect); },
         [&](const M &m) { return m.boundingRect() == rect; }, true},
        {"items' bounds", &M::itemsBoundingRectChanged,
         [&](M &m) { m.mirrorItemsBoundingRect(rect); },
         [&](const M &m) { return m.itemsBoundingRect() == rect; }, true},
        {"page text", &M::hasRootDocumentChanged, [](M &m) { m.mirrorHasRootDocument(false); },
         [](const M &m) { return !m.hasRootDocument(); }, true},
        {"page text's length", &M::rootDocumentLengthChanged,
         [](M &m) { m.mirrorRootDocumentLength(9); },
         [](const M &m) { return m.rootDocumentLength() == 9; }, true},
        {"page text shown", &M::rootDocumentVisibleChanged,
         [](M &m) { m.mirrorRootDocumentVisible(true); },
         [](const M &m) { return m.isRootDocumentVisible(); }, true},
        {"primary content", &M::primaryContentRectChanged,
         [](M &m) { m.mirrorPrimaryContentRect(kPortrait); },
         [](const M &m) { return m.primaryContentRect() == kPortrait; }, true},
        {"explicit paper", &M::explicitPaperSizeChanged,
         [](M &m) { m.mirrorExplicitPaperSize(QSizeF(100, 200)); },
         [](const M &m) { return m.explicitPaperSize() == QSizeF(100, 200); }, false},
        {"portrait paper", &M::paperPortraitBoundsChanged,
         [&](M &m) { m.mirrorPaperPortraitBounds(rect); },
         [&](const M &m) { return m.paperPortraitBounds() == rect; }, false},
        {"note paper", &M::paperNoteBoundsChanged, [&](M &m) { m.mirrorPaperNoteBounds(rect); },
         [&](const M &m) { return m.paperNoteBounds() == rect; }, false},
        {"extended content", &M::extendedContentRectChanged,
         [&](M &m) { m.mirrorExtendedContentRect(rect); },
         [&](const M &m) { return m.extendedContentRect() == rect; }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new mirror for each row, so that no value stored by an earlier row turns a change into
        // a repeat.
        SceneStateMirror mirror(kPortrait);
        QSignalSpy spy(&mirror, row.signal);
        row.apply(mirror);
        EXPECT_TRUE(row.stored(mirror));
        row.apply(mirror);
        EXPECT_EQ(spy.count(), row.always ? 2 : 1);
    }
}

TEST(SceneStateMirror, ThePageHasAnnotationsWhileItsItemsRectangleIsNotEmpty)
{
    SceneStateMirror mirror(kPortrait);
    QSignalSpy annotations(&mirror, &SceneStateMirror::hasAnnotationsChanged);
    struct Row
    {
        QRectF items;
        bool has;
        int signals;
    };
    // The rows run in order on one mirror, and signals is a running total. Going from 10x10 to 1x1
    // changes the rectangle but not the answer, so the count stays at 1. A rectangle 10 wide and 0
    // high is empty to QRectF, which brings the count to 2, and 0x0 after it changes nothing.
    const std::vector<Row> rows = {
        {QRectF(), false, 0},           {QRectF(0, 0, 10, 10), true, 1},
        {QRectF(5, 5, 1, 1), true, 1},  {QRectF(0, 0, 10, 0), false, 2},
        {QRectF(0, 0, 0, 0), false, 2},
    };
    for (const Row &row : rows) {
        mirror.mirrorItemsBoundingRect(row.items);
        EXPECT_EQ(mirror.hasAnnotations(), row.has)
            << row.items.width() << "x" << row.items.height();
        EXPECT_EQ(annotations.count(), row.signals);
    }
}

TEST(SceneStateMirror, ThePageTextsHeightIsAnnouncedAfterItsRectangleWhenItChanges)
{
    SceneStateMirror mirror(kPortrait);
    // Both handlers write to one list, because two separate spies could not show which signal came
    // first.
    QStringList seen;
    QObject::connect(&mirror, &SceneStateMirror::rootDocumentBoundingRectChanged,
                     [&] { seen.append(QStringLiteral("rect")); });
    QObject::connect(&mirror, &SceneStateMirror::rootDocumentHeightChanged,
                     [&] { seen.append(QStringLiteral("height")); });
    // The height goes from 0 to 50, so both signals come. The second call moves and widens the
    // rectangle but keeps the height at 50, giving "rect" alone. The third goes from 50 to 80 and
    // gives both again.
    mirror.mirrorRootDocumentBoundingRect(QRectF(0, 0, 100, 50));
    mirror.mirrorRootDocumentBoundingRect(QRectF(10, 10, 200, 50));
    mirror.mirrorRootDocumentBoundingRect(QRectF(10, 10, 200, 80));
    EXPECT_EQ(seen,
              QStringList({QStringLiteral("rect"), QStringLiteral("height"), QStringLiteral("rect"),
                           QStringLiteral("rect"), QStringLiteral("height")}));
}

TEST(SceneStateMirror, BeforeTheScenesPushTheDefaultsHold)
{
    SceneStateMirror mirror(kPortrait);
    // The primary content rectangle starts as the one passed to the constructor.
    EXPECT_EQ(mirror.primaryContentRect(), kPortrait);
    EXPECT_EQ(mirror.explicitPaperSize(), QSizeF(-1, -1));
    EXPECT_TRUE(mirror.isRootDocumentVisible());
    EXPECT_FALSE(mirror.hasRootDocument());
    EXPECT_FALSE(mirror.undoAvailable());
    // A paper size within Qt's fuzzy tolerance of the stored one is no change.
    QSignalSpy paper(&mirror, &SceneStateMirror::explicitPaperSizeChanged);
    // The width is off by one part in 10^14, which an exact comparison of doubles would take for a
    // change. QSizeF compares with a tolerance of about one part in 10^12.
    mirror.mirrorExplicitPaperSize(QSizeF(-1 * (1 + 1e-14), -1));
    EXPECT_EQ(paper.count(), 0);
}

} // namespace
