/*
 * Turns pen samples into a line and draws it live into an image. beginStroke fixes the tool
 * settings and target for the stroke, addPoint extends the line and draws it, and endStroke lands
 * the last segment and emits the finished line. Where the framebuffer has a pen mask, pixels
 * changed by live drawing are marked there, and m_liveRect remembers the area to wipe at the end.
 * Live drawing depends on mainThreadLocked: once that is false, addPoint maps the point but adds
 * and draws nothing.
 */
#include "epframebuffer/epframebuffer.h"
#include "peninput-log.h"
#include "peninput/peninputhandler.h"
#include "shared/log.h"

#include <cmath>
#include <cstring>

namespace {

// The angle between the pen and the screen's normal.
float polarTilt(const PenPoint &point)
{
    // Each tangent is the sideways offset per unit of height along one axis, and the two add as a
    // right triangle's sides: tilts of 0.5 and 0.5 radians give atan(sqrt(0.298 + 0.298)), about
    // 0.66.
    const float tx = std::tan(point.tiltX);
    const float ty = std::tan(point.tiltY);
    return std::atan(std::sqrt(tx * tx + ty * ty));
}

// The pen mask of the framebuffer, when it has one.
QImage *framebufferPenMask()
{
    EPFramebuffer *framebuffer = EPFramebuffer::instance();
    QImage *mask = framebuffer ? framebuffer->penMaskBuffer() : nullptr;
    return mask && !mask->isNull() ? mask : nullptr;
}

// Stores value and reports whether it changed; doubles and floats compare as numbers, so a
// NaN is always a change.
template<typename T>
bool storeIfChanged(T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

// Decides whether PenInputThread adds the MonochromeInk flag to a framebuffer update. The argbCode
// counts only when the color is ArgbCode, and has to match exactly: 0xfe000000 does not qualify.
bool isBlackOrWhiteInk(const Line &line)
{
    if (line.tool() == Line::Eraser)
        return false;
    if (line.color == Line::Black || line.color == Line::White)
        return true;
    return line.color == Line::ArgbCode
        && (line.argbCode == 0xff000000u || line.argbCode == 0xffffffffu);
}

PenInputLineHandler::PenInputLineHandler()
{
    // A static local runs its initializer once, however many handlers are constructed.
    static const int registered = [] {
        qRegisterMetaType<Line>("Line");
        return 0;
    }();
    Q_UNUSED(registered)
}

PenInputLineHandler::~PenInputLineHandler()
{
    // Comes before any teardown: PenInputThread connects to this signal directly and takes its own
    // mutex in the slot, so a batch being drawn finishes first and the thread then forgets this
    // handler.
    Q_EMIT aboutToBeDestroyed(this);
    clearPenMask();
}

bool PenInputLineHandler::beginStroke(const PenPoint &first)
{
    if (!PenInputHandler::beginStroke(first))
        return false;
    Line::Tool tool;
    Line::Color color;
    double thickness;
    quint32 argbCode;
    {
        std::lock_guard lock(m_mutex);
        mainThreadLocked = true;
        m_strokeRightHandMode = m_rightHandMode;
        // At a sample rate of 500 this is 90000, and addPoint ignores further points once the line
        // holds more than that. A rate of 0 gives 0, which addPoint treats as no limit.
        m_maxLivePoints = int32_t(m_sampleRate * 60.0f * 3.0f);
        if (eraserTip) {
            tool = m_eraserTool;
            color = m_eraserColor;
            thickness = m_eraserThickness;
            // An eraser tip tilted to the limit or beyond erases with a quarter of the set
            // thickness, for example 2 instead of 8. The tilt of the first sample decides for the
            // whole stroke.
            if (polarTilt(first) >= float(kEraserTiltLimit))
                thickness *= 0.25;
        } else {
            tool = m_lineTool;
            color = m_lineColor;
            thickness = m_lineThickness;
        }
        argbCode = m_lineArgbCode;
        m_builder = LineBuilder(tool, color, double(float(thickness)), argbCode);
        m_builder.applyV2Tuning(tool);
    }

    EPFramebuffer *framebuffer = EPFramebuffer::instance();
    const bool antialiased = antialiasing() && framebuffer
        && framebuffer->hasCapability(EPFramebuffer::Capability::FastGrayscale);
    // The previous renderer goes before the target changes, because it was built on the earlier
    // image and lands what it still holds when it is destroyed.
    m_renderer.reset();
    m_strokeTarget
        = targetImage ? targetImage : (framebuffer ? framebuffer->backbuffer() : nullptr);
    m_liveRect = QRect();
    if (!m_strokeTarget || m_strokeTarget->isNull()) {
        // Nothing to draw into: the caller cancels the stroke.
        LOG_WARNING(lcPenInput, "no image to draw the stroke into");
        m_strokeTarget = nullptr;
        return false;
    }
    m_renderer.emplace(*m_strokeTarget, m_xform, m_region);
    m_renderer->setAntialiasing(antialiased);
    // The coloured checkerboard of the masked eraser is for looking at the rasterizer's
    // output; a live stroke always erases in white.
    m_renderer->setEraserMarking(false);
    m_renderer->setPalette(m_palette);
    return true;
}

// Copies the target's pixels so that markPenMask can later tell which ones drawing changed.
// Without a pen mask the copy would serve nothing, so a null image is returned, which callers take
// as a sign to skip the marking. m_strokeTarget has to be set unless that early return applies.
QImage PenInputLineHandler::beforeImage(const QRect &clipped) const
{
    if (!framebufferPenMask() || clipped.isEmpty())
        return {};
    return m_strokeTarget->copy(clipped);
}

void PenInputLineHandler::addPoint(PenPoint &point)
{
    // The caller's point is rewritten from device to line coordinates, even when the point is then
    // dropped below. PenInputThread passes a copy, so its batch keeps the device positions.
    const QPointF mapped = m_invXform.map(QPointF(point.x, point.y));
    point.x = float(mapped.x());
    point.y = float(mapped.y());
    if (!mainThreadLocked || !m_renderer
        || (m_maxLivePoints > 0 && m_builder.line().pointCount() > m_maxLivePoints))
        return;
    const QRectF changed
        = m_builder.addPoint({point.x, point.y, point.pressure, point.tiltX, point.tiltY},
                             m_renderer->scale(), false, m_strokeRightHandMode, rotation());
    // toAlignedRect rounds outwards, so a segment from x = 10.2 to 12.7 covers pixel columns 10 to
    // 12 and no partly touched pixel is missed.
    const QRect deviceRect = m_xform.mapRect(changed).toAlignedRect();
    const QRect clipped = deviceRect & m_strokeTarget->rect();
    // Has to be taken before drawLine, or the comparison in markPenMask would find no difference.
    const QImage before = beforeImage(clipped);
    Line live = m_builder.line();
    // The live eraser paints back what lay below instead of white.
    if (live.tool() == Line::Eraser)
        live.setTool(Line::MaskedEraser);
    m_renderer->drawLine(live, 0);
    // The dirty area accumulates until its consumer resets it, so several points can share one
    // screen update.
    dirtyRect |= QRectF(deviceRect);
    if (!before.isNull()) {
        markPenMask(clipped, before);
        m_liveRect |= clipped;
    }
}

void PenInputLineHandler::endStroke()
{
    const Line line = m_builder.line();
    QRect clipped;
    QRect deviceRect;
    QImage before;
    if (m_strokeTarget) {
        // The last segment is handled as in addPoint, with the renderer's reset in place of
        // drawLine: copy the old pixels, land the new ones, then mark what differs.
        deviceRect = m_xform.mapRect(m_builder.lastSegmentRect()).toAlignedRect();
        clipped = deviceRect & m_strokeTarget->rect();
        before = beforeImage(clipped);
    }
    // Lands what the renderer still holds, the end cap among it.
    m_renderer.reset();
    if (mainThreadLocked) {
        dirtyRect |= QRectF(deviceRect);
        if (!before.isNull()) {
            markPenMask(clipped, before);
            m_liveRect |= clipped;
        }
    }
    // Emitted even when stopRendering has ended the live drawing; the line then holds the points
    // gathered up to that moment.
    Q_EMIT stroke(line);
    PenInputHandler::endStroke();
}

void PenInputLineHandler::cancelStroke()
{
    PenInputHandler::cancelStroke();
    clearPenMask();
}

void PenInputLineHandler::finalize()
{
    // The mask is wiped while the GUI thread is still held, as the base call releases it.
    clearPenMask();
    PenInputHandler::finalize();
}

// Ends live drawing without ending the stroke. Clearing mainThreadLocked makes addPoint ignore
// later points and makes PenInputThread flush and give up the framebuffer after its current batch.
void PenInputLineHandler::stopRendering()
{
    LOG_DEBUG(lcPenInput, "stopping line rendering");
    mainThreadLocked = false;
    clearPenMask();
    unlockMainThread();
}

double PenInputLineHandler::pressureSmoothing() const
{
    std::lock_guard lock(m_mutex);
    // PenInputThread sets this as the alpha of the filter's pressure channel when a stroke starts.
    return m_lineTool == Line::Paintbrushv2 ? 0.1 : 0.3;
}

Line PenInputLineHandler::currentLine() const
{
    return m_builder.line();
}

void PenInputLineHandler::markPenMask(const QRect &rect, const QImage &before)
{
    QImage *mask = framebufferPenMask();
    if (!mask || !m_strokeTarget)
        return;
    const int depth = m_strokeTarget->depth();
    // Pixels are compared as whole 16-bit or 32-bit values, so other depths are left unmarked.
    if (depth != 16 && depth != 32)
        return;
    const QRect area = rect & mask->rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar *now = m_strokeTarget->constScanLine(y);
        // The copy starts at rect's corner while target and mask use image coordinates: with rect
        // at (100, 50), pixel (103, 52) is compared with (3, 2) of the copy.
        const uchar *was = before.constScanLine(y - rect.top());
        uchar *marks = mask->scanLine(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            const int bx = x - rect.left();
            const bool differs = depth == 16 ? reinterpret_cast<const quint16 *>(now)[x]
                    != reinterpret_cast<const quint16 *>(was)[bx]
                                             : reinterpret_cast<const quint32 *>(now)[x]
                    != reinterpret_cast<const quint32 *>(was)[bx];
            // Unchanged pixels keep their marks, so those made by earlier segments of the stroke
            // survive an overlap.
            if (differs)
                marks[x] = 0xff;
        }
    }
}

void PenInputLineHandler::clearPenMask()
{
    m_renderer.reset();
    // Nothing was marked: no need to find (or make) the framebuffer.
    if (m_liveRect.isNull())
        return;
    QImage *mask = framebufferPenMask();
    if (!mask)
        return;
    // Keeps the memset below inside the mask's rows. Where the two do not meet, the result is a
    // null rectangle with bottom -1, and the loop does not run.
    m_liveRect &= mask->rect();
    for (int y = m_liveRect.top(); y <= m_liveRect.bottom(); ++y)
        std::memset(mask->scanLine(y) + m_liveRect.left(), 0, size_t(m_liveRect.width()));
}

// Properties: each is read under the lock; a change is stored and logged under it and
// signalled after it.

#define QZ_PEN_PROPERTY(Type, getter, setter, member, signal, ...)                                 \
    Type PenInputLineHandler::getter() const                                                       \
    {                                                                                              \
        std::lock_guard lock(m_mutex);                                                             \
        return member;                                                                             \
    }                                                                                              \
    void PenInputLineHandler::setter(Type value)                                                   \
    {                                                                                              \
        {                                                                                          \
            std::lock_guard lock(m_mutex);                                                         \
            if (!storeIfChanged(member, value))                                                    \
                return;                                                                            \
            __VA_ARGS__;                                                                           \
        }                                                                                          \
        Q_EMIT signal();                                                                           \
    }

// beginStroke copies these settings, so a change made during a stroke shows in the next one.
// Setting an equal value neither logs nor signals.
QZ_PEN_PROPERTY(Line::Tool, lineTool, setLineTool, m_lineTool, lineToolChanged,
                LOG_DEBUG(lcPenInput, "set line tool: {:s}", value))
QZ_PEN_PROPERTY(Line::Color, lineColor, setLineColor, m_lineColor, lineColorChanged,
                LOG_DEBUG(lcPenInput, "set line color: {:s}", value))
QZ_PEN_PROPERTY(double, lineThickness, setLineThickness, m_lineThickness, lineThicknessChanged,
                LOG_DEBUG(lcPenInput, "set line thickness: {}", value))
QZ_PEN_PROPERTY(quint32, lineArgbCode, setLineArgbCode, m_lineArgbCode, lineArgbCodeChanged,
                LOG_DEBUG(lcPenInput, "set line color code: {:08x}", value))
QZ_PEN_PROPERTY(Line::Tool, eraserTool, setEraserTool, m_eraserTool, eraserToolChanged,
                LOG_DEBUG(lcPenInput, "set eraser tool: {:s}", value))
QZ_PEN_PROPERTY(Line::Color, eraserColor, setEraserColor, m_eraserColor, eraserColorChanged,
                LOG_DEBUG(lcPenInput, "set eraser color: {:s}", value))
QZ_PEN_PROPERTY(double, eraserThickness, setEraserThickness, m_eraserThickness,
                eraserThicknessChanged, LOG_DEBUG(lcPenInput, "set eraser thickness: {}", value))
QZ_PEN_PROPERTY(bool, rightHandMode, setRightHandMode, m_rightHandMode, rightHandModeChanged,
                LOG_DEBUG(lcPenInput, "set right hand mode: {}", value))
QZ_PEN_PROPERTY(float, sampleRate, setSampleRate, m_sampleRate, sampleRateChanged, (void)0)

#undef QZ_PEN_PROPERTY
