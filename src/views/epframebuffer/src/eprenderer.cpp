/*
 * Draws the scene graph into the framebuffer's back buffer, repainting only what changed. Between
 * frames nodeChanged() collects the touched nodes, and others may add to damageRegion directly.
 * render() then flattens the tree into a back-to-front list, works out what each entry shows,
 * turns the changed nodes into damage by comparing with the previous list, paints that damage and
 * swaps it together with a map of screen modes. These steps depend on each other's results and
 * must keep their order. Damage and changed nodes are cleared at the end of each render, including
 * one that drew nothing.
 */
#include "epframebuffer/eprenderer.h"

#include "ep-log.h"
#include "epframebuffer/epframebuffer.h"
#include "epframebuffer/epimageutils.h"
#include "epframebuffer/epnode.h"
#include "epframebuffer/epnodes.h"
#include "epframebuffer/epscreenmodeitem.h"
#include "shared/log.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPainter>
#include <QSGClipNode>
#include <QSGOpacityNode>
#include <QSGTransformNode>

#include <cmath>

namespace {

// Shared by all renderers in the process; it numbers the saved debug images.
int s_frameCounter = 0;

bool dumpBuffersEnabled()
{
    // Read once, on the first call, so later changes to the environment have no effect. A variable
    // that is set but empty counts as off.
    static const bool enabled = !qEnvironmentVariableIsEmpty("EPRENDERER_DUMP_BUFFERS");
    return enabled;
}

bool rendererDebugHas(const char *word)
{
    return qgetenv("QSG_RENDERER_DEBUG").contains(word);
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Rounds inward to the pixels the rectangle covers completely. A span from 0.4 to 9.6 gives left 1
// and right 9, so pixels 1 to 8. The -1 is there because QRect's corner constructor takes an
// inclusive bottom right point. A span inside one pixel, such as 0.2 to 0.8, gives an invalid
// rectangle, which becomes an empty region.
QRect innerAlignedRect(const QRectF &rect)
{
    const int left = int(std::ceil(rect.left()));
    const int top = int(std::ceil(rect.top()));
    const int right = int(std::floor(rect.right()));
    const int bottom = int(std::floor(rect.bottom()));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// A rectangle stays an axis-aligned rectangle under the transform.
bool keepsRectanglesAligned(const QTransform &transform)
{
    switch (transform.type()) {
    case QTransform::TxNone:
    case QTransform::TxTranslate:
    case QTransform::TxScale:
        return true;
    case QTransform::TxRotate:
        if (transform.m12() == 0 && transform.m21() == 0)
            return std::abs(transform.m11()) - std::abs(transform.m22()) < 0.0001;
        if (transform.m11() == 0 && transform.m22() == 0)
            return std::abs(transform.m12()) - std::abs(transform.m21()) < 0.0001;
        // A turn by 45 degrees, for example, leaves all four terms nonzero. The mapped bounding
        // rectangle would then claim corner pixels that the item does not paint.
        return false;
    default:
        return false;
    }
}

int roundUpTo(int value, int step)
{
    // The remainder of a negative value is negative in C++, so the step is added before the second
    // modulo. With step 8, 13 becomes 16 and -3 becomes 0; roundDownTo() gives 8 and -8.
    const int remainder = ((value % step) + step) % step;
    return remainder ? value + step - remainder : value;
}

int roundDownTo(int value, int step)
{
    return value - (((value % step) + step) % step);
}

// Shrinks each rectangle of the region to the alignment grid, so the result never reaches outside
// the input. With a horizontal step of 8, a rectangle from 3 to 23 becomes 8 to 16, while one from
// 9 to 15 holds no full step and is dropped. A step of 1 or less leaves that axis alone.
QRegion alignedRegion(const QRegion &region, EPFramebuffer::UpdateAlignment alignment)
{
    if (alignment.horizontal <= 1 && alignment.vertical <= 1)
        return region;
    const int h = std::max(1, alignment.horizontal);
    const int v = std::max(1, alignment.vertical);
    QRegion aligned;
    for (const QRect &rect : region) {
        const int left = roundUpTo(rect.left(), h);
        const int right = roundDownTo(rect.left() + rect.width(), h);
        const int top = roundUpTo(rect.top(), v);
        const int bottom = roundDownTo(rect.top() + rect.height(), v);
        if (right > left && bottom > top)
            aligned += QRect(left, top, right - left, bottom - top);
    }
    return aligned;
}

// Descendants have render entries of their own, so a change that affects a whole branch must mark
// each of them for computeDamage() to find.
void addSubtree(QSet<QSGNode *> &nodes, QSGNode *node)
{
    nodes.insert(node);
    for (QSGNode *child = node->firstChild(); child; child = child->nextSibling())
        addSubtree(nodes, child);
}

} // namespace

EPRenderer::EPRenderer(QSGRenderContext *context)
    : QSGRenderer(context),
      m_framebuffer(EPFramebuffer::instance()),
      m_debugChanges(rendererDebugHas("change")),
      m_debugRender(rendererDebugHas("render"))
{
    // Starts with the whole framebuffer damaged, so that the first frame paints everything.
    if (m_framebuffer)
        damageRegion += QRect(0, 0, m_framebuffer->width(), m_framebuffer->height());
    else
        LOG_WARNING(lcEpRenderer, "no framebuffer: nothing will be drawn");
}

EPRenderer::~EPRenderer() = default;

void EPRenderer::renderScene()
{
    render();
}

void EPRenderer::nodeChanged(QSGNode *node, QSGNode::DirtyState state)
{
    if (m_debugChanges) {
        QString bits;
        const std::pair<QSGNode::DirtyStateBit, const char *> names[] = {
            {QSGNode::DirtySubtreeBlocked, " blocked"}, {QSGNode::DirtyMatrix, " matrix"},
            {QSGNode::DirtyNodeAdded, " added"},        {QSGNode::DirtyNodeRemoved, " removed"},
            {QSGNode::DirtyGeometry, " geometry"},      {QSGNode::DirtyMaterial, " material"},
            {QSGNode::DirtyOpacity, " opacity"},        {QSGNode::DirtyForceUpdate, " force"},
        };
        for (const auto &[bit, name] : names) {
            if (state & bit)
                bits += QLatin1String(name);
        }
        LOG_DEBUG(lcEpDefault, " -> node changed {}{}", fmt::ptr(node), bits);
    }
    if (!m_changedNodes)
        m_changedNodes.emplace();
    constexpr int subtreeBits = 0xCD80;
    // A state with any bit of the mask marks the node and everything below it; other states mark
    // the node alone.
    if (int(state) & subtreeBits)
        addSubtree(*m_changedNodes, node);
    else
        m_changedNodes->insert(node);
    QSGRenderer::nodeChanged(node, state);
    // Signals once per frame. The flag is cleared by render(), so further changes before then are
    // collected silently.
    if (!m_changeSignalled) {
        m_changeSignalled = true;
        Q_EMIT sceneGraphWasChanged();
    }
}

// Rebuilds the list from the root. Needs a framebuffer, which render() checks first. Each stack
// starts with one entry and visitNode() pairs every append with a removeLast(), so last() is
// always valid during the walk.
void EPRenderer::buildRenderList()
{
    const qsizetype capacity = m_renderList.size();
    m_renderList = QList<RenderEntry>();
    m_renderList.reserve(capacity);
    m_clipStack = {QRegion(QRect(0, 0, m_framebuffer->width(), m_framebuffer->height()))};
    m_transformStack = {QTransform()};
    m_opacityStack = {1.0f};
    if (QSGRootNode *root = rootNode())
        visitChildren(root);
}

void EPRenderer::visitChildren(QSGNode *node)
{
    for (QSGNode *child = node->firstChild(); child; child = child->nextSibling())
        visitNode(child);
}

// Appends entries in paint order, with the clip, transform and opacity inherited from the
// ancestors already resolved. Subtrees skipped here have no entry, so they are neither drawn nor
// able to cover others.
void EPRenderer::visitNode(QSGNode *node)
{
    if (node->isSubtreeBlocked())
        return;
    if (EPScreenModeNode *modeNode = EPScreenModeNode::from(node)) {
        // Children go first, which places the mode entry in front of them. They therefore cannot
        // hide it in computeVisibility(), while opaque items later in the list can.
        visitChildren(node);
        RenderEntry entry;
        entry.clip = m_clipStack.last();
        entry.transform = m_transformStack.last();
        entry.sceneRect = entry.transform.mapRect(modeNode->rect);
        entry.screenModeNode = modeNode;
        m_renderList.append(entry);
        return;
    }
    switch (node->type()) {
    case QSGNode::GeometryNodeType: {
        auto *geometryNode = static_cast<QSGGeometryNode *>(node);
        if (EPNode *epNode = EPNode::from(geometryNode)) {
            RenderEntry entry;
            entry.clip = m_clipStack.last();
            entry.transform = m_transformStack.last();
            entry.sceneRect = entry.transform.mapRect(epNode->rectangle());
            entry.node = epNode;
            entry.geometryNode = geometryNode;
            entry.opacity = m_opacityStack.last();
            m_renderList.append(entry);
        }
        visitChildren(node);
        return;
    }
    case QSGNode::TransformNodeType: {
        const QTransform local = static_cast<QSGTransformNode *>(node)->matrix().toTransform();
        // QTransform applies the left operand first, so the local matrix acts before the parent's.
        // With a local shift of 10 under a parent scale of 2, x = 5 becomes 15 and then 30.
        m_transformStack.append(local * m_transformStack.last());
        visitChildren(node);
        m_transformStack.removeLast();
        return;
    }
    case QSGNode::ClipNodeType: {
        const QRect clipRect = static_cast<QSGClipNode *>(node)->clipRect().toRect();
        const QTransform &transform = m_transformStack.last();
        // Up to a scale the mapped clip is still a rectangle. A rotated one needs the polygon,
        // since its bounding rectangle would let through pixels outside the clip.
        const QRegion mapped = transform.type() <= QTransform::TxScale
            ? QRegion(transform.mapRect(QRectF(clipRect)).toRect())
            : QRegion(transform.mapToPolygon(clipRect));
        m_clipStack.append(m_clipStack.last() & mapped);
        if (!mapped.isEmpty())
            visitChildren(node);
        m_clipStack.removeLast();
        return;
    }
    case QSGNode::OpacityNodeType: {
        // Opacity multiplies down the tree: 0.5 inside 0.5 gives 0.25. A subtree that ends up at
        // 0.001 or less is left out of the list.
        const float opacity
            = m_opacityStack.last() * float(static_cast<QSGOpacityNode *>(node)->opacity());
        m_opacityStack.append(opacity);
        if (opacity > 0.001f)
            visitChildren(node);
        m_opacityStack.removeLast();
        return;
    }
    default:
        visitChildren(node);
        return;
    }
}

// Walks from front to back, so that covered holds the opaque area in front of the entry at hand.
// Returns the total opaque area, which drawDamage() does not need to clear.
QRegion EPRenderer::computeVisibility()
{
    const QRectF framebufferRect(0, 0, m_framebuffer->width(), m_framebuffer->height());
    const EPFramebuffer::UpdateAlignment alignment = m_framebuffer->updateAlignment();
    QRegion covered;
    for (qsizetype i = m_renderList.size() - 1; i >= 0; --i) {
        RenderEntry &entry = m_renderList[i];
        // Visible areas round outward here while opaque areas round inward below. A partly covered
        // edge pixel is thus still painted and never counts as hiding what lies behind it.
        entry.visibleRegion
            = (QRegion((entry.sceneRect & framebufferRect).toAlignedRect()) - covered) & entry.clip;
        if (entry.screenModeNode)
            entry.visibleRegion = alignedRegion(entry.visibleRegion, alignment);
        // This also counts entries that are clipped away or lie off the framebuffer, not just
        // those behind opaque items.
        if (entry.visibleRegion.isEmpty()) {
            ++m_coveredCount;
            continue;
        }
        // Only an opaque item at full opacity with an upright rectangle hides what is behind it.
        // Screen mode entries have no node and cover nothing.
        if (entry.node && entry.node->isOpaque() && entry.opacity == 1.0f
            && keepsRectanglesAligned(entry.transform))
            covered += QRegion(innerAlignedRect(entry.sceneRect)) & entry.clip;
    }
    return covered;
}

// Adds to the existing damage both the old and the new visible area of each changed node. The old
// area repaints what a moved or removed item leaves behind, the new one the item itself. Nodes in
// the previous list may be gone by now, so their pointers are only compared and never followed.
void EPRenderer::computeDamage(const QList<RenderEntry> &previous)
{
    if (!m_changedNodes || m_changedNodes->isEmpty())
        return;
    const QSet<QSGNode *> &changed = *m_changedNodes;
    const QRect framebufferRect(0, 0, m_framebuffer->width(), m_framebuffer->height());
    // Painted items that only repainted part of themselves: that part, on the framebuffer.
    QHash<QSGGeometryNode *, QRect> partialRepaints;

    for (const RenderEntry &old : previous) {
        if (old.screenModeNode) {
            if (changed.contains(old.screenModeNode))
                damageRegion += old.visibleRegion & framebufferRect;
            continue;
        }
        if (!changed.contains(old.geometryNode))
            continue;
        const RenderEntry *current = nullptr;
        for (const RenderEntry &entry : m_renderList) {
            if (entry.geometryNode == old.geometryNode
                && EPNode::type(entry.geometryNode) == EPNode::PainterNodeType) {
                current = &entry;
                break;
            }
        }
        // A partial repaint is enough only if the item has the same visible area and transform as
        // before; otherwise its old place has to be repainted too.
        if (current && current->visibleRegion == old.visibleRegion
            && current->transform == old.transform) {
            const auto *painterNode = static_cast<const EPPainterNode *>(current->geometryNode);
            const QRect &dirty = painterNode->dirtyRect();
            const QRectF &whole = painterNode->rectangle();
            // QPointF and QSizeF compare fuzzily.
            const bool coversWhole = QPointF(dirty.topLeft()) == whole.topLeft()
                && QSizeF(dirty.size()) == whole.size();
            // A null dirty rectangle means the node changed without reporting a part, so the whole
            // area counts. For an item shifted by (50, 20), a dirty part of 10x10 at its origin
            // damages just 10x10 at (50, 20).
            if (!dirty.isNull() && !coversWhole) {
                partialRepaints.insert(current->geometryNode, current->transform.mapRect(dirty));
                continue;
            }
        }
        damageRegion += old.visibleRegion & framebufferRect;
    }

    for (const RenderEntry &entry : m_renderList) {
        if (entry.screenModeNode) {
            if (changed.contains(entry.screenModeNode))
                damageRegion += entry.visibleRegion;
            continue;
        }
        if (!changed.contains(entry.geometryNode))
            continue;
        const auto partial = partialRepaints.constFind(entry.geometryNode);
        if (partial != partialRepaints.constEnd())
            damageRegion += QRegion(*partial) & entry.visibleRegion;
        else
            damageRegion += entry.visibleRegion;
    }
}

void EPRenderer::drawDamage(const QRegion &opaqueCoverage)
{
    QPainter painter(m_framebuffer->backbuffer());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBackground(Qt::white);
    // Pixels under opaque items are painted over completely, so only the rest of the damage needs
    // a white background.
    for (const QRect &rect : damageRegion - opaqueCoverage)
        painter.eraseRect(rect);
    painter.setClipRegion(damageRegion);
    // Resets the damaged area to the UI mode first, so the mode of an item that has moved away
    // does not linger. Mode entries then overwrite it in list order, and the one in front wins.
    m_screenModeMap.setModeForRegion(damageRegion, EPScreenModeMap::uiScreenMode);
    for (const RenderEntry &entry : std::as_const(m_renderList)) {
        if (entry.screenModeNode) {
            m_screenModeMap.setModeForRegion(entry.visibleRegion & damageRegion,
                                             EPScreenMode(entry.screenModeNode->mode));
            continue;
        }
        if (!entry.visibleRegion.intersects(damageRegion))
            continue;
        painter.save();
        // Must precede setTransform(): the visible region is in framebuffer coordinates, and the
        // painter would map a clip set later through the item's transform.
        painter.setClipRegion(entry.visibleRegion, Qt::IntersectClip);
        if (!entry.node->hasAntialiasing())
            painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setTransform(entry.transform);
        painter.setOpacity(entry.opacity);
        entry.node->draw(&painter);
        painter.restore();
        ++m_drawnCount;
    }
}

void EPRenderer::render()
{
    if (!m_framebuffer) {
        // The state is dropped even with nothing to draw on, so damage does not pile up and
        // nodeChanged() can signal again.
        damageRegion = QRegion();
        m_changedNodes.reset();
        m_changeSignalled = false;
        return;
    }
    // Held from reading the screen mode map until the swap is finished, and released before the
    // timing is logged.
    std::unique_lock lock(m_framebuffer->mutex);
    ++s_frameCounter;
    m_screenModeMap = m_framebuffer->screenModeMap();
    m_coveredCount = 0;
    m_drawnCount = 0;
    QElapsedTimer timer;
    timer.start();

    // Keeps the last frame's entries with their visible regions, which buildRenderList() is about
    // to replace.
    const QList<RenderEntry> previous = m_renderList;
    buildRenderList();
    const double listTime = elapsedMs(timer);
    const QRegion opaqueCoverage = computeVisibility();
    const double visibilityTime = elapsedMs(timer);
    // Taken before computeDamage(), so it holds only the damage that did not come from changed
    // nodes, such as a full window update.
    const QRegion outsideDamage = dumpBuffersEnabled() ? damageRegion : QRegion();
    computeDamage(previous);
    const double damageTime = elapsedMs(timer);
    m_lastDamage = damageRegion;

    if (damageRegion.isEmpty()) {
        lock.unlock();
        LOG_DEBUG(lcEpRenderer,
                  "Drawing resulted in no damage: {:.3f}ms, lists={:.3f}ms, visibility={:.3f}ms, "
                  "damage={:.3f}ms",
                  elapsedMs(timer), listTime, visibilityTime - listTime,
                  damageTime - visibilityTime);
    } else {
        if (m_debugRender)
            dumpDebug();
        drawDamage(opaqueCoverage);
        const double drawTime = elapsedMs(timer);
        m_framebuffer->swapBuffers(damageRegion, m_screenModeMap, {});
        const double swapTime = elapsedMs(timer);
        lock.unlock();
        LOG_DEBUG(lcEpRenderer,
                  "Drawing took: {:.3f}ms, lists={:.3f}ms, visibility={:.3f} damage={:.3f}ms, "
                  "rendering={:.3f}, swap={:.3f}",
                  swapTime, listTime, visibilityTime - listTime, damageTime - visibilityTime,
                  drawTime - damageTime, swapTime - drawTime);
        LOG_DEBUG(lcEpRenderer, " - {}/{} primitives drawn, {} covered", m_drawnCount,
                  m_renderList.size(), m_coveredCount);
        const double area = double(m_framebuffer->width()) * double(m_framebuffer->height());
        LOG_DEBUG(lcEpRenderer, " - damaged area: {:.3f} %",
                  area > 0 ? 100.0 * double(epimageutils::pixelsInRegion(damageRegion)) / area
                           : 0.0);
        if (dumpBuffersEnabled())
            saveDebugImage(outsideDamage);
    }

    damageRegion = QRegion();
    m_changedNodes.reset();
    m_changeSignalled = false;
}

// Saves the frame with undamaged parts hatched and damage from outside the scene graph tinted
// blue. Frame 7 becomes frame_0007.png. Frames without damage advance the counter but save
// nothing, so numbers can be skipped.
void EPRenderer::saveDebugImage(const QRegion &outsideDamage) const
{
    QImage image(m_framebuffer->width(), m_framebuffer->height(), QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QBrush(Qt::white, Qt::BDiagPattern));
    painter.fillRect(image.rect(), QBrush(Qt::black, Qt::FDiagPattern));
    painter.setClipRegion(damageRegion);
    painter.drawImage(QPoint(0, 0), *m_framebuffer->backbuffer());
    painter.setClipRegion(outsideDamage);
    painter.fillRect(image.rect(), QColor(0, 0, 255, 128));
    painter.end();
    image.save(QStringLiteral("frame_%1.png").arg(s_frameCounter, 4, 10, QLatin1Char('0')));
}
