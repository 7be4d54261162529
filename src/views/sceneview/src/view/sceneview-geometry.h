#pragma once

// The rules by which a scene view picks what part of its page it shows and at which scale,
// apart from the view: what they read is handed in, so each can be checked with the numbers
// alone. A scale is view pixels per scene unit; a centre is the scene point in the middle
// of the view. A fit divides by the size of the content or of the view, either of which can
// be zero before the page or the layout is known: such a fit gives no scale and the rule
// keeps the one it had.

#include "entry/document.h"
#include "scene/text/scenetextitem.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace sceneview::geometry {

inline constexpr double kReferenceDpi = 227.0;
// Five millimetres at the reference density.
inline constexpr double kContentMargin = 5 * 227 / 25.4;
inline constexpr double kContentExtraWidth = 80;
inline constexpr double kHeightFitRatio = 0.8;
inline constexpr double kScrollTail = 0.8;
inline const QRectF kDefaultPageRect {-702, 0, 1404, 1872};

struct FocalPoint
{
    QPointF center;
    double scale = 1.0;
    friend bool operator==(const FocalPoint &, const FocalPoint &) = default;
};

// What the focal-point rules read of the view, its page and its document.
struct PageFacts
{
    bool notePage = false;
    Document::FileType fileType = Document::FileType::Notebook;
    bool deviceViewport = false;
    double dpi = kReferenceDpi;
    QSizeF size;
    std::optional<double> savedScroll;
    QRectF primaryContentRect;
    Document::ZoomMode zoomMode = Document::ZoomMode::FitToWidth;
    QPointF customZoomCenter;
    double customZoomScale = 1.0;
    QRectF boundingRect;
    QRectF paperNoteBounds;
};

// extent / content when both are positive and the quotient is a usable scale.
std::optional<double> fitScale(double extent, double content);

// The width rule of the page text's layout: Wide from 1500, Medium from 1000, else Narrow.
SceneTextItem::PreferredLayout preferredLayoutForWidth(double width);

FocalPoint defaultFocalPoint(const PageFacts &facts);
// The default widened, on a note page, to content that reaches beyond the view's sides.
FocalPoint contentFocalPoint(const PageFacts &facts);

struct ZoomModes
{
    Document::ZoomMode zoom = Document::ZoomMode::FitToWidth;
    Document::ZoomMode defaultZoom = Document::ZoomMode::FitToWidth;
};
// hasController false: the page's content is not known yet.
ZoomModes zoomModes(const PageFacts &facts, bool ignoreDocumentZoomMode, bool hasController);

// A resize keeps the scene point at the top centre of the view in place and, on a PDF page,
// the zoom relative to the page fit.
struct ResizeFacts
{
    Document::ZoomMode oldZoom = Document::ZoomMode::FitToWidth;
    Document::ZoomMode newZoom = Document::ZoomMode::FitToWidth;
    // A PDF page that follows the document's zoom modes.
    bool fitsPdfPage = false;
    QRectF primaryContentRect;
    double oldScale = 1.0;
    QSizeF oldViewportSize;
    QSizeF newSize;
    // The note-page scale of a device viewport, which a resize re-applies.
    std::optional<double> deviceNoteScale;
    std::function<QPointF(QPointF)> viewToScene;
};
struct ResizeResult
{
    FocalPoint focalPoint;
    QPointF topCenter;
    QPointF offset;
};
ResizeResult resizeFocalPoint(const ResizeFacts &facts);

struct BoundaryFacts
{
    bool notePage = false;
    bool excludeMargin = false;
    bool horizontal = false;
    QRectF boundingRect;
    QRectF paperPortraitBounds;
    QRectF primaryContentRect;
    QRectF extendedContentRect;
    QRectF rootDocumentBoundingRect;
};
QRectF sceneExteriorBoundary(const BoundaryFacts &facts);
QRectF textContentBoundary(const BoundaryFacts &facts);

// Where items of these bounds are put down on a page, as the centre of their bounds: where
// they are when they lie on it; otherwise moved the least that puts them on it, and, when
// they are too wide or too tall for it, centred across it or from its top.
QPointF placeOnPage(const QRectF &items, const QRectF &page);

// The rectangle the tile manager may scroll within; on a note page it runs on below the
// content by most of a view height and above the top by the overscroll margin.
QRectF scrollBoundary(bool notePage, const QRectF &exterior, double scale,
                      const QRectF &boundingRect, double itemHeight, int topOverscrollMargin);

struct RenderMargins
{
    int top = 0;
    int bottom = 0;
    friend bool operator==(const RenderMargins &, const RenderMargins &) = default;
};
// One view height of tiles beyond an edge past which the boundary goes on.
RenderMargins renderMargins(bool beyondViewport, double itemHeight, double topSceneY,
                            double bottomSceneY, const QRectF &exterior);

} // namespace sceneview::geometry
