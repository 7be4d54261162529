/*
 * Computes the scene's bounds, its page rectangles and the area to redraw, and signals the
 * changes. The items' bounds are cached and joined with the root text's by updateSceneBounds,
 * which both updateBoundingRects and extendBoundingRect end in or pass through. The page
 * rectangles all derive from the explicit paper size or the default one. markDirty collects
 * changed areas in scene coordinates until flushChanges announces them in one signal.
 */
#include "scene/model/scene.h"

#include "items/scene-debugtext.h"

#include "items/scene-log.h"

#include "shared/log.h"

#include <QTransform>

#include <limits>

namespace {

// Slack around the paper, and the margin below the content, of an exported page.
constexpr double exportPageMargin = 44.68503937007874;

// An empty explicit size stands for the device's default paper.
QSizeF portraitPaperSize(const QSizeF &explicitSize)
{
    // isEmpty() is true as soon as one side is not positive, so a half-set size also gives the
    // whole default.
    return explicitSize.isEmpty()
        ? QSizeF(SceneInfo::defaultPaperWidth, SceneInfo::defaultPaperHeight)
        : explicitSize;
}

// A page of that size in scene coordinates: centred on x = 0, its top edge at y = 0.
QRectF pageRectCentred(const QSizeF &size)
{
    return QRectF(-size.width() / 2, 0, size.width(), size.height());
}

QSizeF devicePageFor(const QSizeF &size)
{
    // Only a size strictly wider than high gets the landscape page; a square one gets portrait.
    const QSizeF portrait(SceneInfo::defaultPaperWidth, SceneInfo::defaultPaperHeight);
    return size.width() > size.height() ? portrait.transposed() : portrait;
}

} // namespace

QRectF Scene::calculateBoundingRect(BoundingRectFlags flags) const
{
    QRectF bounds;
    // VisibleOnly is just a filter: without Items or RootDocument beside it the result is empty.
    const bool visibleOnly = flags.testFlag(VisibleOnly);
    if (flags.testFlag(Items)) {
        rootNode().traverse(
            [&](const SceneTree::NodePtr &layer, int) {
                if (!visibleOnly || layer->visible.value)
                    bounds |= layer->boundingRect();
                return SceneTreeNode::TraverseReturn::Continue;
            },
            1);
    }
    if (flags.testFlag(RootDocument) && m_rootText
        && (!visibleOnly || m_info.rootDocumentVisible.value))
        bounds |= m_rootText->boundingRect();
    return bounds;
}

void Scene::updateBoundingRects(BoundingRectFlags flags)
{
    // The items' bounds are measured again only when the flags are exactly Items. Any other
    // combination keeps the cached ones and refreshes just the joined bounds.
    if (flags == BoundingRectFlags(Items)) {
        const QRectF items = calculateBoundingRect(Items);
        if (items != m_itemsBoundingRect) {
            m_itemsBoundingRect = items;
            Q_EMIT itemsBoundingRectChanged(items);
        }
    }
    updateSceneBounds();
}

// Can only grow the items' bounds, without visiting the layers. Shrinking after a removal takes
// updateBoundingRects(Items).
void Scene::extendBoundingRect(const QRectF &rect)
{
    const QRectF before = m_itemsBoundingRect;
    m_itemsBoundingRect |= rect;
    updateSceneBounds();
    if (m_itemsBoundingRect != before)
        Q_EMIT itemsBoundingRectChanged(m_itemsBoundingRect);
}

void Scene::updateSceneBounds()
{
    // The root text counts even while hidden.
    const QRectF candidate = m_itemsBoundingRect | calculateBoundingRect(RootDocument);
    // Stopping here keeps listeners from hearing of a change that left the bounds the same.
    if (candidate == m_boundingRect)
        return;
    m_boundingRect = candidate;
    Q_EMIT boundingRectChanged(candidate);
}

QRectF Scene::rootDocumentBoundingRect() const
{
    return m_rootText ? m_rootText->boundingRect() : defaultRootTextRect();
}

QRectF Scene::boundingRectWithPendingLines() const
{
    if (!m_rootText)
        return m_boundingRect;
    QRectF text = m_rootText->boundingRect();
    // A text 100 high with two pending newlines of 30 counts as 160 high.
    text.setHeight(text.height() + m_rootText->pendingNewlines() * m_rootText->pendingLineHeight());
    return m_boundingRect | text;
}

// A zero counter means the rectangle is already in scene coordinates. A node that is not found
// leaves it unmoved as well.
QRectF Scene::mapRectFromNode(const QRectF &rect, crdt::Id node) const
{
    if (node.counter() == 0)
        return rect;
    const SceneTree::NodePtr found = m_tree.findNode(node);
    return found ? rect.translated(found->origin()) : rect;
}

QRectF Scene::paperPortraitBounds() const
{
    return pageRectCentred(portraitPaperSize(m_info.lwwPaperSizeF.value));
}

QRectF Scene::paperNoteBounds() const
{
    // Swaps the sides before centring, so paper of 400 x 600 gives a rectangle from x = -300 to
    // 300 that is 400 high.
    return pageRectCentred(portraitPaperSize(m_info.lwwPaperSizeF.value).transposed());
}

QRectF Scene::primaryContentRect() const
{
    // Until a rectangle has been set, this follows the paper size.
    return m_primaryContentRect.value_or(paperNoteBounds());
}

void Scene::setPrimaryContentRect(const QRectF &rect)
{
    if (m_primaryContentRect && *m_primaryContentRect == rect)
        return;
    m_primaryContentRect = rect;
    Q_EMIT primaryContentRectChanged(rect);
    Q_EMIT extendedContentRectChanged(m_info.extendedContentRect.value | rect);
}

void Scene::setExtendedContentRect(const QRectF &rect)
{
    if (m_info.extendedContentRect.value == rect)
        return;
    writeRegister(m_info.extendedContentRect, rect);
    Q_EMIT extendedContentRectChanged(rect);
}

void Scene::setExplicitPaperSize(const QSizeF &size)
{
    if (m_info.lwwPaperSizeF.value == size)
        return;
    writeRegister(m_info.lwwPaperSizeF, size);
    // With no rectangle set, the primary content is the note page and has just changed with the
    // paper, so its listeners must be told too. The register is written first because
    // paperNoteBounds() reads it.
    if (!m_primaryContentRect) {
        const QRectF note = paperNoteBounds();
        Q_EMIT primaryContentRectChanged(note);
        Q_EMIT extendedContentRectChanged(m_info.extendedContentRect.value | note);
    }
    Q_EMIT explicitPaperSizeChanged(size);
    Q_EMIT paperPortraitBoundsChanged(paperPortraitBounds());
    Q_EMIT paperNoteBoundsChanged(paperNoteBounds());
}

QRectF Scene::pageRect(bool noteWidth) const
{
    return pageRectFor(m_info.lwwPaperSizeF.value,
                       calculateBoundingRect(Items | RootDocument | VisibleOnly), noteWidth);
}

// Takes the portrait width only if noteWidth is false and the content stays within the margin of
// the portrait page, else the wider note width. For paper of 400 x 600, content from x = -240 to
// 240 keeps the page 400 wide, while content reaching 250 makes it 600 wide; the height still
// starts from 600.
QRectF Scene::pageRectFor(const QSizeF &paperSize, const QRectF &content, bool noteWidth)
{
    const QRectF portrait = pageRectCentred(portraitPaperSize(paperSize));
    const QRectF note = pageRectCentred(portraitPaperSize(paperSize).transposed());
    const double m = exportPageMargin;

    double x = note.x();
    double width = note.width();
    double baseHeight = noteWidth ? note.height() : portrait.height();
    if (!noteWidth && content.left() > portrait.left() - m
        && content.right() < portrait.right() + m) {
        x = portrait.x();
        width = portrait.width();
        baseHeight = portrait.height();
    }
    // On a page 600 high, content ending at 620 is within the margin and changes nothing; content
    // ending at 700 makes the page about 744.7 high.
    const double height = content.bottom() > baseHeight + m ? content.bottom() + m : baseHeight;
    return QRectF(x, 0, width, height);
}

Scene::DevicePageFit Scene::fitToDevicePage(const QSizeF &size)
{
    DevicePageFit fit;
    fit.page = devicePageFor(size);
    // A size narrower in proportion than the page is fitted by height, any other by width, so
    // neither side overshoots. Both sides must be non-zero, as they are divided by.
    fit.scale = size.width() / size.height() < fit.page.width() / fit.page.height()
        ? fit.page.height() / size.height()
        : fit.page.width() / size.width();
    fit.scaled = size * fit.scale;
    return fit;
}

void Scene::migrateFromOrientation(Qt::Orientation orientation, const QSizeF &size)
{
    const double scale = fitToDevicePage(size).scale;
    QTransform transform;
    if (orientation == Qt::Vertical) {
        // QTransform applies the last call first, so points are scaled down and then shifted. With
        // a width of 1000 and a scale of 2, x = 1000 becomes 500 and then 0, the middle of the
        // page.
        transform.translate(-size.width() / 2, 0);
    } else {
        // Seen from a point, the order is scale, shift, then turn: a scaled point (x, y) ends at
        // (width / 2 - y, x), so the old x axis runs down the page.
        transform.rotate(90, Qt::ZAxis);
        transform.translate(0, -size.width() / 2);
    }
    transform.scale(1 / scale, 1 / scale);
    // One stamp is shared by all the items moved here.
    const crdt::Id stamp = m_tree.nextId();
    rootNode().traverse(
        [&](const SceneTree::NodePtr &node, int) {
            for (const SceneItemPtr &item : node->items())
                item->transform(transform, stamp);
            // The items have moved, so the node's cached bounds no longer hold.
            node->invalidateBoundingRect();
            return SceneTreeNode::TraverseReturn::Continue;
        },
        std::numeric_limits<std::uint32_t>::max());
}

// Takes the rectangle in the parent's coordinates and returns the whole area gathered so far, by
// reference.
QRectF &Scene::markDirty(const QRectF &rect, crdt::Id parent)
{
    // The check avoids building the debug text when it would not be logged.
    if (lcScene().isDebugEnabled())
        LOG_DEBUG(lcScene, "(scene) dirty={}, parent={}", sceneDebugText(rect), parent);
    m_dirtyRect |= mapRectFromNode(rect, parent);
    return m_dirtyRect;
}

void Scene::flushChanges()
{
    // An area without width or height sends no signal and is kept, to be joined with later ones.
    if (m_dirtyRect.width() <= 0 || m_dirtyRect.height() <= 0)
        return;
    Q_EMIT changed(m_dirtyRect);
    m_dirtyRect = QRectF();
}
