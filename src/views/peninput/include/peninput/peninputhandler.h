#pragma once

// The objects a stroke of pen samples is given to. The pen thread hands a handler each
// digitizer stroke, a desktop surface the strokes it simulates with the mouse:
// beginStroke, addPoint for every sample (the first one too), endStroke, finalize; or
// cancelStroke when the stroke is abandoned. Handlers live on the GUI thread; their stroke
// operations run on the thread of the stroke.
//
// A stroke begun on another thread holds the GUI thread in lockMainThread() until it is
// finalized or cancelled, so that the GUI's renderer stays out of the framebuffer while the
// pen draws straight into it.

#include "peninput/penpoint.h"
#include "scene/items/line.h"
#include "scene/model/linebuilder.h"
#include "scene/render/strokerenderer.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QRegion>
#include <QTransform>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

class PenInputHandler : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool antialiasing READ antialiasing WRITE setAntialiasing NOTIFY antialiasingChanged)

public:
    PenInputHandler();
    ~PenInputHandler() override;

    virtual bool beginStroke(const PenPoint &first);
    virtual void cancelStroke();
    virtual void endStroke();
    virtual void finalize();
    // May rewrite the sample's x and y.
    virtual void addPoint(PenPoint &point) = 0;
    // The weight the pen thread's filter gives each new pressure of this handler's strokes.
    virtual double pressureSmoothing() const { return 0.3; }

    Q_INVOKABLE void setTransform(QTransform xform, QTransform invXform);
    // Milliseconds since the pen was last lifted; 0 during a stroke.
    Q_INVOKABLE quint64 timeSincePenUp() const;

    QRegion pendingRegion() const;
    void setPendingRegion(const QRegion &region);
    QTransform transform() const;
    float rotation() const { return m_rotation.load(); }
    bool isStrokeActive() const { return m_strokeActive.load(); }

    bool antialiasing() const { return m_antialiasing.load(); }
    void setAntialiasing(bool antialiasing);

    // Read and written directly by the pen thread and the surfaces.
    // Where strokes are drawn; null: the framebuffer's back buffer.
    QImage *targetImage = nullptr;
    // Target pixels drawn since the owner last took them.
    QRectF dirtyRect;
    bool eraserTip = false;
    // While set, lockMainThread() holds its caller and the line handler draws.
    std::atomic<bool> mainThreadLocked {true};

public Q_SLOTS:
    void lockMainThread();
    void unlockMainThread();

Q_SIGNALS:
    void aboutToBeDestroyed(PenInputHandler *self);
    void antialiasingChanged();

protected:
    mutable std::mutex m_mutex;
    QRegion m_pendingRegion;
    // The clip of the current stroke.
    QRegion m_region;
    std::atomic<float> m_rotation {0.0f};
    QTransform m_xform;
    QTransform m_invXform;
    QTransform m_pendingXform;
    QTransform m_pendingInvXform;

private:
    std::mutex m_mainThreadMutex;
    std::condition_variable m_mainThreadCondition;
    std::atomic<bool> m_strokeActive {false};
    std::atomic<bool> m_antialiasing {false};
    QElapsedTimer m_penUpTimer;
};

// Turns a stroke into a Line: builds it point by point, draws it live into the framebuffer's
// back buffer (or a surface's image), marks the drawn pixels in the framebuffer's pen mask,
// and emits the finished line with stroke().
class PenInputLineHandler : public PenInputHandler
{
    Q_OBJECT
    Q_PROPERTY(Line::Tool lineTool READ lineTool WRITE setLineTool NOTIFY lineToolChanged)
    Q_PROPERTY(Line::Color lineColor READ lineColor WRITE setLineColor NOTIFY lineColorChanged)
    Q_PROPERTY(
        double lineThickness READ lineThickness WRITE setLineThickness NOTIFY lineThicknessChanged)
    Q_PROPERTY(
        quint32 lineArgbCode READ lineArgbCode WRITE setLineArgbCode NOTIFY lineArgbCodeChanged)
    Q_PROPERTY(Line::Tool eraserTool READ eraserTool WRITE setEraserTool NOTIFY eraserToolChanged)
    Q_PROPERTY(double eraserThickness READ eraserThickness WRITE setEraserThickness NOTIFY
                   eraserThicknessChanged)
    Q_PROPERTY(
        Line::Color eraserColor READ eraserColor WRITE setEraserColor NOTIFY eraserColorChanged)
    Q_PROPERTY(
        bool rightHandMode READ rightHandMode WRITE setRightHandMode NOTIFY rightHandModeChanged)
    Q_PROPERTY(float sampleRate READ sampleRate WRITE setSampleRate NOTIFY sampleRateChanged)

public:
    using Palette = StrokeRenderer::Palette;
    static constexpr Palette kPalette = StrokeRenderer::kDefaultPalette;
    // 20 degrees: a steeper eraser draws a quarter of its width.
    static constexpr double kEraserTiltLimit = 0.3490658503988659;

    PenInputLineHandler();
    ~PenInputLineHandler() override;

    bool beginStroke(const PenPoint &first) override;
    void cancelStroke() override;
    void endStroke() override;
    void finalize() override;
    void addPoint(PenPoint &point) override;
    double pressureSmoothing() const override;

    // Stops drawing the current stroke and releases the GUI thread.
    void stopRendering();

    // The line under construction, as far as it is built.
    Line currentLine() const;
    int maxLivePoints() const { return m_maxLivePoints; }
    QRect liveRect() const { return m_liveRect; }

    Line::Tool lineTool() const;
    void setLineTool(Line::Tool tool);
    Line::Color lineColor() const;
    void setLineColor(Line::Color color);
    double lineThickness() const;
    void setLineThickness(double thickness);
    quint32 lineArgbCode() const;
    void setLineArgbCode(quint32 code);
    Line::Tool eraserTool() const;
    void setEraserTool(Line::Tool tool);
    Line::Color eraserColor() const;
    void setEraserColor(Line::Color color);
    double eraserThickness() const;
    void setEraserThickness(double thickness);
    bool rightHandMode() const;
    void setRightHandMode(bool rightHandMode);
    float sampleRate() const;
    void setSampleRate(float rate);

Q_SIGNALS:
    void stroke(Line line);
    void lineToolChanged();
    void lineColorChanged();
    void lineThicknessChanged();
    void lineArgbCodeChanged();
    void eraserToolChanged();
    void eraserThicknessChanged();
    void eraserColorChanged();
    void rightHandModeChanged();
    void sampleRateChanged();

private:
    void clearPenMask();
    void markPenMask(const QRect &rect, const QImage &before);
    QImage beforeImage(const QRect &clipped) const;

    Line::Tool m_lineTool = Line::Fineliner;
    Line::Color m_lineColor = Line::Black;
    quint32 m_lineArgbCode = 0xff000000;
    double m_lineThickness = 1.0;
    Line::Tool m_eraserTool = Line::Eraser;
    Line::Color m_eraserColor = Line::White;
    double m_eraserThickness = 2.4;
    bool m_rightHandMode = false;
    float m_sampleRate = 500;
    LineBuilder m_builder {Line::Undefined, Line::Black, 1.0, 0xff000000};
    bool m_strokeRightHandMode = false;
    int32_t m_maxLivePoints = 0;
    Palette m_palette = kPalette;
    std::optional<StrokeRenderer> m_renderer;
    // The image the current stroke draws into.
    QImage *m_strokeTarget = nullptr;
    QRect m_liveRect;
};

// Black or white ink, which a panel can show without greys; an eraser never is.
bool isBlackOrWhiteInk(const Line &line);
