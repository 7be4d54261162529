// The scene view's rules for what part of the page it shows, with the numbers alone.

#include "view/sceneview-geometry.h"

#include "testsupport/qstring-print.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace geometry = sceneview::geometry;
using Zoom = Document::ZoomMode;
using Type = Document::FileType;

std::string pointText(QPointF p)
{
    return std::to_string(p.x()) + "," + std::to_string(p.y());
}

bool usable(double scale)
{
    return std::isfinite(scale) && scale > 0;
}

TEST(SceneViewGeometry, TheTextLayoutFollowsTheViewWidth)
{
    using Layout = SceneTextItem::PreferredLayout;
    struct Row
    {
        double width;
        Layout layout;
    };
    for (const Row row :
         {Row {0, Layout::Narrow}, Row {999.9, Layout::Narrow}, Row {1000, Layout::Medium},
          Row {1499, Layout::Medium}, Row {1500, Layout::Wide}, Row {4000, Layout::Wide}}) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(geometry::preferredLayoutForWidth(row.width), row.layout);
    }
}

geometry::PageFacts pdfPage(QSizeF view, QRectF content, Zoom zoom = Zoom::BestFit)
{
    geometry::PageFacts facts;
    facts.fileType = Type::Pdf;
    facts.size = view;
    facts.primaryContentRect = content;
    facts.zoomMode = zoom;
    return facts;
}

// A PDF page is fitted to its height by default only when that scale is below the width fit
// by less than a fifth.
TEST(SceneViewGeometry, ZoomModesOfPdfPages)
{
    struct Row
    {
        const char *name;
        geometry::PageFacts facts;
        bool ignoreDocument;
        bool hasController;
        Zoom zoom;
        Zoom defaultZoom;
    };
    geometry::PageFacts notebook;
    notebook.size = QSizeF(800, 1000);
    notebook.primaryContentRect = QRectF(0, 0, 1000, 1400);
    geometry::PageFacts pdfNote = pdfPage({800, 1000}, {0, 0, 1000, 1400});
    pdfNote.notePage = true;
    const Row rows[] = {
        {"sw 0.8, sh 0.6, not above 0.64", pdfPage({800, 1200}, {0, 0, 1000, 2000}), false, true,
         Zoom::FitToWidth, Zoom::FitToWidth},
        {"sw 0.8 > sh 0.714 > 0.64", pdfPage({800, 1000}, {0, 0, 1000, 1400}), false, true,
         Zoom::FitToHeight, Zoom::FitToHeight},
        {"landscape page", pdfPage({800, 1000}, {0, 0, 1400, 1000}), false, true, Zoom::FitToWidth,
         Zoom::FitToWidth},
        {"document's own mode wins", pdfPage({800, 1000}, {0, 0, 1000, 1400}, Zoom::FitToWidth),
         false, true, Zoom::FitToWidth, Zoom::FitToHeight},
        {"custom fit", pdfPage({800, 1000}, {0, 0, 1000, 1400}, Zoom::CustomFit), false, true,
         Zoom::CustomFit, Zoom::FitToHeight},
        {"document's mode ignored", pdfPage({800, 1000}, {0, 0, 1000, 1400}, Zoom::CustomFit), true,
         true, Zoom::FitToWidth, Zoom::FitToWidth},
        {"no controller yet", pdfPage({800, 1000}, {0, 0, 1000, 1400}), false, false,
         Zoom::FitToWidth, Zoom::FitToWidth},
        {"note page of a PDF", pdfNote, false, true, Zoom::FitToWidth, Zoom::FitToWidth},
        {"empty content", pdfPage({800, 1000}, {}), false, true, Zoom::FitToWidth,
         Zoom::FitToWidth},
        {"view of no size", pdfPage({0, 0}, {0, 0, 1000, 1400}), false, true, Zoom::FitToWidth,
         Zoom::FitToWidth},
        {"notebook", notebook, false, true, Zoom::FitToWidth, Zoom::FitToWidth},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const geometry::ZoomModes modes
            = geometry::zoomModes(row.facts, row.ignoreDocument, row.hasController);
        EXPECT_EQ(modes.zoom, row.zoom);
        EXPECT_EQ(modes.defaultZoom, row.defaultZoom);
    }
}

TEST(SceneViewGeometry, DefaultFocalPoints)
{
    struct Row
    {
        const char *name;
        geometry::PageFacts facts;
        QPointF center;
        double scale;
    };
    geometry::PageFacts note;
    note.notePage = true;
    note.size = QSizeF(600, 800);
    geometry::PageFacts scrolledLittle = note;
    scrolledLittle.savedScroll = 300;
    geometry::PageFacts scrolledFar = note;
    scrolledFar.savedScroll = 1500;
    geometry::PageFacts device = note;
    device.deviceViewport = true;
    device.dpi = 454;
    geometry::PageFacts custom = pdfPage({800, 1000}, {0, 0, 1000, 1400}, Zoom::CustomFit);
    custom.customZoomCenter = QPointF(12, 345);
    custom.customZoomScale = 1.75;
    geometry::PageFacts book;
    book.fileType = Type::Ebook;
    book.size = QSizeF(800, 1000);
    book.primaryContentRect = QRectF(-400, 100, 800, 2000);
    geometry::PageFacts bookWithout = book;
    bookWithout.primaryContentRect = QRectF();
    geometry::PageFacts other;
    other.fileType = Type::Undefined;
    other.size = QSizeF(800, 1000);
    const Row rows[] = {
        {"note page, no saved scroll", note, {0, 400}, 1},
        {"note page scrolled less than half a view", scrolledLittle, {0, 400}, 1},
        {"note page scrolled far", scrolledFar, {0, 1100}, 1},
        {"device viewport at twice the density", device, {0, 200}, 2},
        {"PDF fitted to width, page taller than the view",
         pdfPage({800, 1000}, {0, 0, 1000, 2000}, Zoom::FitToWidth),
         {0, 625},
         0.8},
        {"PDF fitted to width, page shorter than the view",
         pdfPage({800, 1000}, {0, 0, 1000, 1000}, Zoom::FitToWidth),
         {0, 500},
         0.8},
        {"PDF fitted to height",
         pdfPage({800, 1000}, {0, 0, 1000, 2000}, Zoom::FitToHeight),
         {0, 1000},
         0.5},
        {"PDF best fit", pdfPage({800, 1000}, {0, 0, 1000, 2000}, Zoom::BestFit), {0, 1000}, 0.5},
        {"PDF custom fit", custom, {12, 345}, 1.75},
        {"EPUB with its content rectangle", book, {0, 1100}, 0.5},
        {"EPUB without one", bookWithout, {0, 936}, 1000.0 / 1872},
        {"other document", other, {0, 0}, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const geometry::FocalPoint point = geometry::defaultFocalPoint(row.facts);
        EXPECT_NEAR(point.center.x(), row.center.x(), 1e-9) << pointText(point.center);
        EXPECT_NEAR(point.center.y(), row.center.y(), 1e-9) << pointText(point.center);
        EXPECT_NEAR(point.scale, row.scale, 1e-12);
    }
}

// Before the page's content or the view's layout is known, a fit has nothing to divide by:
// the scale stays usable and the centre finite, whatever the rule.
TEST(SceneViewGeometry, FitsOfAnEmptyContentOrViewGiveAUsableScale)
{
    struct Row
    {
        const char *name;
        geometry::PageFacts facts;
    };
    geometry::PageFacts emptyBook;
    emptyBook.fileType = Type::Ebook;
    emptyBook.size = QSizeF(0, 0);
    emptyBook.primaryContentRect = QRectF(0, 0, 800, 1000);
    geometry::PageFacts flatNote;
    flatNote.notePage = true;
    flatNote.size = QSizeF(0, 0);
    flatNote.boundingRect = QRectF(-900, 0, 1800, 100);
    const Row rows[] = {
        {"width fit of an empty page", pdfPage({800, 1000}, {}, Zoom::FitToWidth)},
        {"height fit of a page of no height", pdfPage({800, 1000}, {0, 0, 1000, 0})},
        {"width fit in a view of no size", pdfPage({0, 0}, {0, 0, 1000, 1400}, Zoom::FitToWidth)},
        {"height fit in a view of no size", pdfPage({0, 0}, {0, 0, 1000, 1400})},
        {"EPUB in a view of no size", emptyBook},
        {"wide note page in a view of no size", flatNote},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (const geometry::FocalPoint point :
             {geometry::defaultFocalPoint(row.facts), geometry::contentFocalPoint(row.facts)}) {
            EXPECT_TRUE(usable(point.scale)) << point.scale;
            EXPECT_TRUE(std::isfinite(point.center.x()) && std::isfinite(point.center.y()))
                << pointText(point.center);
        }
    }
}

// A note page whose strokes reach further out than half the view width plus a margin of
// 44.685 units is zoomed out to show them with 40 units to spare on each side.
TEST(SceneViewGeometry, ContentFocalPointOfNotePages)
{
    struct Row
    {
        const char *name;
        double beyond;
        double noteWidth;
        double scale;
    };
    const double w = 1000;
    const Row rows[] = {
        {"44 units beyond half the width", 44, 1872, 1},
        {"50 units beyond", 50, 1872, w / (2 * 550 + 80)},
        {"capped at the note width", 1400, 1872, w / 1872},
        {"note width not known yet", 1400, 0, w / (2 * 1900 + 80)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        geometry::PageFacts facts;
        facts.notePage = true;
        facts.size = QSizeF(w, 800);
        facts.boundingRect = QRectF(-100, 0, w / 2 + row.beyond + 100, 300);
        facts.paperNoteBounds = QRectF(-row.noteWidth / 2, 0, row.noteWidth, 1404);
        const geometry::FocalPoint point = geometry::contentFocalPoint(facts);
        EXPECT_NEAR(point.scale, row.scale, 1e-12);
        EXPECT_NEAR(point.center.y(), 800 / (2 * row.scale), 1e-9);
    }
    geometry::PageFacts pdf = pdfPage({800, 1000}, {0, 0, 1000, 2000}, Zoom::FitToWidth);
    pdf.boundingRect = QRectF(-5000, 0, 10000, 10);
    EXPECT_EQ(geometry::contentFocalPoint(pdf), geometry::defaultFocalPoint(pdf));
}

// The view maps its points as a tile manager with the old focal point does.
geometry::ResizeFacts resizeFrom(QSizeF oldSize, QSizeF newSize, double oldScale, QPointF oldCenter)
{
    geometry::ResizeFacts facts;
    facts.oldViewportSize = oldSize;
    facts.newSize = newSize;
    facts.oldScale = oldScale;
    facts.viewToScene = [=](QPointF p) {
        return oldCenter + (p - QPointF(oldSize.width() / 2, oldSize.height() / 2)) / oldScale;
    };
    return facts;
}

TEST(SceneViewGeometry, ResizeKeepsTheTopCentreAndTheZoomRelativeToTheFit)
{
    const QRectF page(-500, 0, 1000, 2000);
    // Zoomed to 150 % of the width fit of 0.8, scrolled down.
    geometry::ResizeFacts narrowed = resizeFrom({800, 1000}, {600, 1000}, 1.2, {0, 1000});
    narrowed.fitsPdfPage = true;
    narrowed.primaryContentRect = page;
    const geometry::ResizeResult pdf = geometry::resizeFocalPoint(narrowed);
    EXPECT_NEAR(pdf.focalPoint.scale, 0.6 * 1.5, 1e-12);
    const QPointF oldTop(0, 1000 - 500 / 1.2);
    EXPECT_NEAR(pdf.topCenter.y(), oldTop.y(), 1e-9);
    EXPECT_NEAR(pdf.focalPoint.center.y(), oldTop.y() + 1000 / (2 * 0.9), 1e-9);

    // A page shorter than the view: the band above it is skipped, the centre is its middle.
    geometry::ResizeFacts shortPage = resizeFrom({800, 1000}, {800, 900}, 0.8, {0, 250});
    shortPage.fitsPdfPage = true;
    shortPage.primaryContentRect = QRectF(-500, 0, 1000, 500);
    EXPECT_NEAR(geometry::resizeFocalPoint(shortPage).focalPoint.center.y(), 250, 1e-9);

    // A note page keeps its scale and the top edge of what it shows.
    const geometry::ResizeResult note
        = geometry::resizeFocalPoint(resizeFrom({800, 1000}, {800, 600}, 1, {0, 700}));
    EXPECT_EQ(note.focalPoint.scale, 1);
    EXPECT_NEAR(note.focalPoint.center.y(), 200 + 300, 1e-9);

    // A view that had no size had no fit to be relative to: the page is fitted afresh.
    geometry::ResizeFacts fromNothing = resizeFrom({0, 0}, {800, 1000}, 1, {0, 0});
    fromNothing.fitsPdfPage = true;
    fromNothing.primaryContentRect = page;
    const geometry::ResizeResult fresh = geometry::resizeFocalPoint(fromNothing);
    EXPECT_NEAR(fresh.focalPoint.scale, 0.8, 1e-12);
    EXPECT_TRUE(std::isfinite(fresh.focalPoint.center.y()));

    // Nor does an empty page give a scale to divide by.
    geometry::ResizeFacts emptyPage = resizeFrom({800, 1000}, {600, 1000}, 0.8, {0, 0});
    emptyPage.fitsPdfPage = true;
    const geometry::ResizeResult kept = geometry::resizeFocalPoint(emptyPage);
    EXPECT_TRUE(usable(kept.focalPoint.scale)) << kept.focalPoint.scale;
    EXPECT_TRUE(std::isfinite(kept.focalPoint.center.y()));
}

TEST(SceneViewGeometry, Boundaries)
{
    geometry::BoundaryFacts note;
    note.notePage = true;
    note.boundingRect = QRectF(-300, 100, 500, 2500);
    note.paperPortraitBounds = QRectF(-702, 0, 1404, 1872);
    note.extendedContentRect = QRectF(-5000, -5000, 10000, 6000);
    note.rootDocumentBoundingRect = QRectF(-468, 234, 936, 100);

    // The extended content runs down to the strokes or the paper, whichever is lower.
    EXPECT_EQ(geometry::sceneExteriorBoundary(note), QRectF(-5000, -5000, 10000, 7600));
    // The page text's columns, from the top of the page to the end of the text or the paper.
    EXPECT_EQ(geometry::textContentBoundary(note), QRectF(-468, 0, 936, 1872));

    // Without the margin a note page is the page its exports print: the paper of its
    // orientation, widened by ink beyond it and grown down to below the lowest ink.
    const double below = 44.68503937007874;
    const struct
    {
        const char *name;
        QRectF ink;
        bool landscape;
        QRectF page;
    } pages[] = {
        {"ink low on the page", {-300, 100, 500, 2500}, false, {-702, 0, 1404, 2600 + below}},
        {"landscape, ink low on it", {-300, 100, 500, 2500}, true, {-936, 0, 1872, 2600 + below}},
        {"landscape, ink within its paper", {-300, 100, 500, 200}, true, {-936, 0, 1872, 1404}},
        {"ink beyond the left edge", {-800, 100, 900, 200}, false, {-936, 0, 1872, 1872}},
        {"ink over the right edge by less than the margin",
         {-300, 100, 1030, 200},
         false,
         {-702, 0, 1404, 1872}},
    };
    for (const auto &row : pages) {
        SCOPED_TRACE(row.name);
        geometry::BoundaryFacts excluded = note;
        excluded.excludeMargin = true;
        excluded.boundingRect = row.ink;
        excluded.horizontal = row.landscape;
        EXPECT_EQ(geometry::sceneExteriorBoundary(excluded), row.page);
    }

    // A fresh notebook page has stored no extended rectangle: its exterior still holds the
    // primary content, and without the margin it is the paper.
    geometry::BoundaryFacts fresh;
    fresh.notePage = true;
    fresh.paperPortraitBounds = QRectF(-702, 0, 1404, 1872);
    fresh.primaryContentRect = QRectF(-936, 0, 1872, 1404);
    EXPECT_EQ(geometry::sceneExteriorBoundary(fresh), QRectF(-936, 0, 1872, 1872));
    fresh.excludeMargin = true;
    EXPECT_EQ(geometry::sceneExteriorBoundary(fresh), QRectF(-702, 0, 1404, 1872));

    geometry::BoundaryFacts pdf;
    pdf.excludeMargin = true;
    pdf.boundingRect = QRectF(0, 0, 10, 10);
    pdf.primaryContentRect = QRectF(-500, 0, 1000, 1400);
    pdf.extendedContentRect = QRectF(-600, -100, 1200, 1600);
    EXPECT_EQ(geometry::sceneExteriorBoundary(pdf), QRectF(-500, 0, 1000, 1400));
    EXPECT_EQ(geometry::textContentBoundary(pdf), geometry::sceneExteriorBoundary(pdf));

    // A note page scrolls most of a view below its content and the overscroll above its top.
    const QRectF scroll = geometry::scrollBoundary(true, QRectF(-702, 0, 1404, 1872), 0.5,
                                                   QRectF(0, 0, 10, 2000), 1000, 100);
    EXPECT_EQ(scroll.top(), -200);
    EXPECT_EQ(scroll.bottom(), 2000 + 1600);
    EXPECT_EQ(geometry::scrollBoundary(false, pdf.primaryContentRect, 0.5, {}, 1000, 100),
              pdf.primaryContentRect);
}

// Strokes pasted onto a page land where they were copied from when that is on the page, and
// else as near as keeps them on it.
TEST(SceneViewGeometry, PastedItemsLandOnThePage)
{
    const QRectF portrait(-702, 0, 1404, 1872);
    const struct
    {
        const char *name;
        QRectF items;
        QRectF page;
        QPointF center;
    } rows[] = {
        {"on the page stays", {-200, 300, 400, 100}, portrait, {0, 350}},
        {"from a wider page, beyond the right edge",
         {100, 300, 780, 100},
         portrait,
         {702 - 390, 350}},
        {"beyond the left edge", {-900, 300, 400, 100}, portrait, {-702 + 200, 350}},
        {"below the page", {-200, 1900, 400, 100}, portrait, {0, 1872 - 50}},
        {"above the page", {-200, -60, 400, 100}, portrait, {0, 50}},
        {"wider than the page: centred across it", {0, 300, 1600, 100}, portrait, {0, 350}},
        {"taller than the page: from its top", {-200, 500, 400, 2000}, portrait, {0, 1000}},
        {"a page not known yet changes nothing", {100, 300, 780, 100}, {}, {490, 350}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(geometry::placeOnPage(row.items, row.page), row.center);
    }
}

TEST(SceneViewGeometry, RenderMarginsBeyondTheViewport)
{
    const QRectF boundary(-702, 0, 1404, 3000);
    struct Row
    {
        const char *name;
        bool beyond;
        double top;
        double bottom;
        geometry::RenderMargins margins;
    };
    const Row rows[] = {
        {"off", false, 500, 1300, {0, 0}},
        {"at the page top, more below", true, 0, 800.5, {0, 800}},
        {"in the middle", true, 500, 1300.5, {800, 800}},
        {"at the end", true, 2200, 3000, {800, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(geometry::renderMargins(row.beyond, 800.5, row.top, row.bottom, boundary),
                  row.margins);
    }
}

} // namespace
