/*
 * Computes which scene point and scale a view shows, how a resize carries them over, and the
 * rectangles that limit scrolling, text and extra tiles. The functions keep no state: each takes
 * its facts as arguments and returns a value, so they can be called in any order. fitScale
 * underlies the fits and returns nothing when a size is unusable, which leaves the fallback to its
 * caller. contentFocalPoint starts from defaultFocalPoint and replaces its result only for note
 * content that reaches past the view's sides. textContentBoundary likewise falls back on
 * sceneExteriorBoundary for pages that are not note pages.
 */
#include "view/sceneview-geometry.h"

#include "scene/model/scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sceneview::geometry {

namespace {

// The centre of a note page shown from its top, or from the saved scroll position, never
// above the top.
QPointF notePageCenter(double halfHeight, const std::optional<double> &savedScroll)
{
    // The saved value acts as the scene y of the view's bottom edge. With a half height of 900, a
    // saved 2500 gives centre 1600 and shows 700 to 2500; a saved 1000 would give 100 and is
    // raised to 900, the top of the page.
    if (savedScroll)
        return QPointF(0, std::max(*savedScroll - halfHeight, halfHeight));
    return QPointF(0, halfHeight);
}

} // namespace

std::optional<double> fitScale(double extent, double content)
{
    // Written as negated comparisons so that NaN is refused too.
    if (!(extent > 0) || !(content > 0))
        return std::nullopt;
    const double scale = extent / content;
    // Two positive numbers can still divide to infinity or underflow to zero, and neither can
    // serve as a scale.
    if (!std::isfinite(scale) || !(scale > 0))
        return std::nullopt;
    return scale;
}

SceneTextItem::PreferredLayout preferredLayoutForWidth(double width)
{
    using Layout = SceneTextItem::PreferredLayout;
    if (width >= 1500)
        return Layout::Wide;
    if (width >= 1000)
        return Layout::Medium;
    return Layout::Narrow;
}

FocalPoint defaultFocalPoint(const PageFacts &facts)
{
    const double w = facts.size.width();
    const double h = facts.size.height();
    if (facts.notePage) {
        const double scale
            = facts.deviceViewport ? fitScale(facts.dpi, kReferenceDpi).value_or(1.0) : 1.0;
        // Dividing the view height by the scale gives scene units: a height of 1000 at 454 dpi has
        // scale 2 and half height 250.
        return {notePageCenter(h / (2 * scale), facts.savedScroll), scale};
    }
    const QRectF &content = facts.primaryContentRect;
    if (facts.fileType == Document::FileType::Pdf) {
        switch (facts.zoomMode) {
        case Document::ZoomMode::CustomFit:
            return {facts.customZoomCenter, facts.customZoomScale};
        case Document::ZoomMode::FitToWidth: {
            const double scale = fitScale(w, content.width()).value_or(1.0);
            // A page taller than the view starts at its top, a shorter one is centred. For a
            // 1000x800 view, content of 500x2000 gets scale 2 and centre y min(1000, 200) = 200;
            // content of 500x300 gets min(150, 200) = 150.
            return {QPointF(0, std::min(content.height() * 0.5, h / (2 * scale))), scale};
        }
        case Document::ZoomMode::BestFit:
        case Document::ZoomMode::FitToHeight:
            break;
        }
        // Best fit and fit to height share this result: the full content height fills the view.
        return {QPointF(0, content.height() * 0.5), fitScale(h, content.height()).value_or(1.0)};
    }
    if (facts.fileType == Document::FileType::Ebook) {
        if (content.isValid() && !content.isEmpty()) {
            const auto byHeight = fitScale(h, content.height());
            const auto byWidth = fitScale(w, content.width());
            // The smaller of the two fits shows the whole page. If either is missing the scale is
            // 1.
            const double scale = byHeight && byWidth ? std::min(*byHeight, *byWidth) : 1.0;
            return {content.center(), scale};
        }
        return {kDefaultPageRect.center(), fitScale(h, kDefaultPageRect.height()).value_or(1.0)};
    }
    return {QPointF(0, 0), 1.0};
}

FocalPoint contentFocalPoint(const PageFacts &facts)
{
    const FocalPoint fitted = defaultFocalPoint(facts);
    if (!facts.notePage)
        return fitted;
    const double w = facts.size.width();
    const double halfWidth = w / fitted.scale * 0.5;
    const QRectF &bounds = facts.boundingRect;
    // The view is centred on x = 0, so the side that reaches farther from it decides.
    const double extent = std::max(bounds.right(), std::abs(bounds.left()));
    // Content may pass the edge by the margin of about 44.7 units before the view widens. At width
    // 1404 and scale 1 the limit is 702 + 44.7: an extent of 740 keeps the fit, while 900 asks for
    // 2 * 900 + 80 = 1880 units and a scale of about 0.75.
    if (halfWidth + kContentMargin >= extent)
        return fitted;
    // A note width not known yet does not cap the content's.
    double shownWidth = 2 * extent + kContentExtraWidth;
    if (facts.paperNoteBounds.width() > 0)
        shownWidth = std::min(facts.paperNoteBounds.width(), shownWidth);
    const std::optional<double> scale = fitScale(w, shownWidth);
    if (!scale)
        return fitted;
    // Recomputed for the new scale, since the fitted centre holds only for the old one.
    const double half = facts.size.height() / (2 * *scale);
    return {notePageCenter(half, facts.savedScroll), *scale};
}

ZoomModes zoomModes(const PageFacts &facts, bool ignoreDocumentZoomMode, bool hasController)
{
    ZoomModes modes;
    if (facts.fileType != Document::FileType::Pdf || ignoreDocumentZoomMode)
        return modes;
    if (hasController && !facts.notePage) {
        const auto byWidth = fitScale(facts.size.width(), facts.primaryContentRect.width());
        const auto byHeight = fitScale(facts.size.height(), facts.primaryContentRect.height());
        // Height becomes the default only when it is the tighter fit by less than a fifth. With a
        // width fit of 1.0, a height fit of 0.9 selects it; 0.7 would shrink the page too far and
        // keeps fit to width.
        if (byWidth && byHeight && *byWidth > *byHeight && *byHeight > kHeightFitRatio * *byWidth)
            modes.defaultZoom = Document::ZoomMode::FitToHeight;
    }
    // Best fit is resolved to the default here, so the zoom returned is never BestFit.
    modes.zoom = facts.zoomMode != Document::ZoomMode::BestFit ? facts.zoomMode : modes.defaultZoom;
    return modes;
}

ResizeResult resizeFocalPoint(const ResizeFacts &facts)
{
    const double oldScale = facts.oldScale;
    double scale = oldScale;
    // Stands for content without a limit: the offset below then comes out as 0 and half the view
    // height is used unchanged.
    double halfContent = std::numeric_limits<double>::max();
    const QRectF &content = facts.primaryContentRect;
    if (facts.fitsPdfPage) {
        // The zoom relative to the old fit; without an old fit the page is fitted afresh.
        double relative = oldScale;
        // Keeps the zoom as a multiple of the fit: at scale 3 with an old fit of 2 the factor is
        // 1.5, so a new fit of 1 gives scale 1.5.
        if (facts.oldZoom == Document::ZoomMode::FitToWidth)
            relative = oldScale
                / fitScale(facts.oldViewportSize.width(), content.width()).value_or(oldScale);
        else if (facts.oldZoom == Document::ZoomMode::FitToHeight)
            relative = oldScale
                / fitScale(facts.oldViewportSize.height(), content.height()).value_or(oldScale);
        scale = relative;
        if (facts.newZoom == Document::ZoomMode::FitToWidth)
            scale = fitScale(facts.newSize.width(), content.width()).value_or(1.0) * relative;
        else if (facts.newZoom == Document::ZoomMode::FitToHeight)
            scale = fitScale(facts.newSize.height(), content.height()).value_or(1.0) * relative;
        halfContent = content.height() * 0.5;
    }
    if (facts.deviceNoteScale)
        scale = *facts.deviceNoteScale;
    if (!std::isfinite(scale) || !(scale > 0))
        scale = oldScale;

    // Skips the gap above content shorter than the view, so the point kept is the content's top. A
    // view 1000 high with content 300 high at scale 2 gives 500 - 2 * 150 = 200 pixels.
    const double offsetY
        = std::max(0.0, facts.oldViewportSize.height() * 0.5 - oldScale * halfContent);
    const QPointF topCenter
        = facts.viewToScene(QPointF(facts.oldViewportSize.width() * 0.5, offsetY));
    // Half the content caps the offset, so short content stays centred in the new view too.
    const double halfView = std::min(halfContent, facts.newSize.height() / (2 * scale));
    const QPointF offset(0, halfView);
    return {{topCenter + offset, scale}, topCenter, offset};
}

QRectF sceneExteriorBoundary(const BoundaryFacts &facts)
{
    // The scene announces its extended rectangle united with the primary content when either
    // changes, but the stored register alone when the controller asks for its state; a page
    // that never stored one (any fresh notebook page) would then have no exterior at all and
    // scroll without end. Uniting here makes both announcements give the same boundary.
    QRectF extended = facts.extendedContentRect.united(facts.primaryContentRect);
    if (facts.notePage)
        extended.setBottom(
            std::max(facts.boundingRect.bottom(), facts.paperPortraitBounds.bottom()));
    if (!facts.excludeMargin)
        return extended;
    // A note page shows the page that its exports and its thumbnail picture: one rule for
    // all of them, or a page seen square here prints portrait, or the other way round.
    if (facts.notePage)
        return Scene::pageRectFor(facts.paperPortraitBounds.size(), facts.boundingRect,
                                  facts.horizontal);

    // Widens the shorter side until both reach equally far from x = 0: -100 to 300 becomes -300 to
    // 300.
    QRectF bounds = facts.boundingRect;
    if (-bounds.left() > bounds.right())
        bounds.setRight(-bounds.left());
    else if (bounds.right() > -bounds.left())
        bounds.setLeft(-bounds.right());
    return bounds.united(facts.primaryContentRect).intersected(extended);
}

QPointF placeOnPage(const QRectF &items, const QRectF &page)
{
    QPointF center = items.center();
    if (items.isNull() || page.isEmpty())
        return center;
    // The branch also keeps the clamp valid, as std::clamp needs its lower limit not to exceed the
    // upper. On a page from 0 to 1000, items 200 wide centred at 950 move to 900.
    if (items.width() > page.width())
        center.setX(page.center().x());
    else
        center.setX(std::clamp(center.x(), page.left() + items.width() / 2,
                               page.right() - items.width() / 2));
    if (items.height() > page.height())
        center.setY(page.top() + items.height() / 2);
    else
        center.setY(std::clamp(center.y(), page.top() + items.height() / 2,
                               page.bottom() - items.height() / 2));
    return center;
}

QRectF textContentBoundary(const BoundaryFacts &facts)
{
    if (!facts.notePage)
        return sceneExteriorBoundary(facts);
    // Runs from y = 0 whatever the text's own top, and is at least as tall as the paper: text
    // ending at 500 on paper 1872 high gives 1872.
    const QRectF &text = facts.rootDocumentBoundingRect;
    return QRectF(
        QPointF(text.left(), 0),
        QPointF(text.right(), std::max(text.bottom(), facts.paperPortraitBounds.height())));
}

QRectF scrollBoundary(bool notePage, const QRectF &exterior, double scale,
                      const QRectF &boundingRect, double itemHeight, int topOverscrollMargin)
{
    QRectF rect = exterior;
    if (!notePage || !(scale > 0))
        return rect;
    // The height has to be set before the top, because setTop keeps the bottom in place while
    // setHeight measures from the top. For an exterior from 0 to 1872 holding all content, an item
    // height of 1000, scale 2 and margin 100, the bottom becomes 1872 + 400 = 2272 and the top
    // -50.
    rect.setHeight(std::max(rect.bottom(), boundingRect.bottom())
                   + itemHeight / scale * kScrollTail);
    rect.setTop(-(topOverscrollMargin / scale));
    return rect;
}

RenderMargins renderMargins(bool beyondViewport, double itemHeight, double topSceneY,
                            double bottomSceneY, const QRectF &exterior)
{
    RenderMargins margins;
    if (!beyondViewport)
        return margins;
    const int height = static_cast<int>(itemHeight);
    // An edge gets a margin only while the boundary continues past it: a view showing 0 to 1000 of
    // 0 to 1872 gets one below and none above.
    if (topSceneY > exterior.top())
        margins.top = height;
    if (exterior.bottom() > bottomSceneY)
        margins.bottom = height;
    return margins;
}

} // namespace sceneview::geometry
