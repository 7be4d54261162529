/*
 * Both classes take the page as a stream of calls from their base class: beginPath with a style,
 * then moveTo, lineTo and cubicTo, then endPath. PainterSink gathers the segments and draws them
 * when the path ends, while SvgSink appends text at once and wraps it when document() is called.
 * In both, the order of the calls is the stacking order, so later paths lie over earlier ones. The
 * image given to PainterSink is ready to compare after finish().
 */
#pragma once

// Two sinks that turn the vector output back into pictures: one paints it with QPainter
// into an image (without antialiasing, like the raster passes), one writes it as an SVG
// document in the form an SVG export takes (a group and a path element per path).

#include "scene/vectorizer/scenevectorizer.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QTransform>

namespace vectortest {

using scene::vectorizer::PathStyle;

// The painter holds on to the target image from construction until finish(), so the image must
// outlive that span.
class PainterSink : public scene::vectorizer::SceneVectorizer
{
public:
    // Paints into target, mapping page coordinates with transform.
    PainterSink(QImage &target, const QTransform &transform)
        : m_painter(&target), m_transform(transform)
    {
        m_painter.setRenderHint(QPainter::Antialiasing, false);
    }

    void beginPath(const PathStyle &style) override
    {
        // Kept until endPath, where the drawing happens. With the even-odd rule a hole is just
        // another subpath: a point within both outlines is crossed twice and stays unpainted.
        m_style = style;
        m_path = QPainterPath();
        m_path.setFillRule(style.evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    }
    void endPath() override
    {
        // Saving and restoring keeps one path's transform and composition mode from reaching the
        // next path or image.
        m_painter.save();
        m_painter.setTransform(m_transform);
        m_painter.setCompositionMode(m_style.darken ? QPainter::CompositionMode_Darken
                                                    : QPainter::CompositionMode_SourceOver);
        if (m_style.stroke) {
            QPen pen(m_style.color, m_style.width);
            // The style's cap and join are plain numbers with the values of Qt's pen enums, hence
            // the casts.
            pen.setCapStyle(static_cast<Qt::PenCapStyle>(m_style.capStyle));
            pen.setJoinStyle(static_cast<Qt::PenJoinStyle>(m_style.joinStyle));
            m_painter.strokePath(m_path, pen);
        } else {
            m_painter.fillPath(m_path, m_style.color);
        }
        m_painter.restore();
    }
    void moveTo(float x, float y) override { m_path.moveTo(x, y); }
    void lineTo(float x, float y) override { m_path.lineTo(x, y); }
    void cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) override
    {
        m_path.cubicTo(c1x, c1y, c2x, c2y, x, y);
    }
    void addImage(const QImage &image, const QRectF &rect, const QTransform &transform) override
    {
        m_painter.save();
        // Qt applies the left factor first: the image's own transform, then the page's. With a
        // scale of 2 and a shift of 100, x = 10 goes to 120; swapped, it would go to 220.
        m_painter.setTransform(transform * m_transform);
        m_painter.drawImage(rect, image);
        m_painter.restore();
    }

    void finish() { m_painter.end(); }

private:
    QPainter m_painter;
    QTransform m_transform;
    PathStyle m_style;
    QPainterPath m_path;
};

// Coordinates stay in page units; the viewBox does the mapping that PainterSink leaves to its
// transform.
class SvgSink : public scene::vectorizer::SceneVectorizer
{
public:
    explicit SvgSink(const QRectF &viewBox) : m_viewBox(viewBox) { }

    void beginPath(const PathStyle &style) override
    {
        QString attributes;
        if (style.stroke) {
            // The numbers are Qt's enum values: cap 0 is flat and 16 square, join 0 is miter and
            // 64 bevel; other values become round.
            attributes = QStringLiteral("fill=\"none\" stroke=\"%1\" stroke-width=\"%2\" "
                                        "stroke-linecap=\"%3\" stroke-linejoin=\"%4\"")
                             .arg(style.color.name(QColor::HexRgb))
                             .arg(style.width)
                             .arg(style.capStyle == 0        ? "butt"
                                      : style.capStyle == 16 ? "square"
                                                             : "round")
                             .arg(style.joinStyle == 0        ? "miter"
                                      : style.joinStyle == 64 ? "bevel"
                                                              : "round");
        } else {
            attributes = QStringLiteral("fill=\"%1\"").arg(style.color.name(QColor::HexRgb));
            if (style.evenOdd)
                attributes += QStringLiteral(" fill-rule=\"evenodd\"");
        }
        // HexRgb drops the alpha, so it is written as an opacity of its own: alpha 64 gives 64 /
        // 255 = 0.251.
        const double opacity = style.color.alphaF();
        if (opacity < 1.0)
            attributes += QStringLiteral(" opacity=\"%1\"").arg(opacity, 0, 'f', 3);
        m_svg += style.darken ? QStringLiteral("<g style=\"mix-blend-mode:darken\">")
                              : QStringLiteral("<g>");
        // The d attribute is left open for the segments that follow; endPath closes it and the
        // group, so the calls must come in pairs.
        m_svg += QStringLiteral("<path %1 d=\"").arg(attributes);
    }
    void endPath() override { m_svg += QStringLiteral("\"/></g>\n"); }
    // Numbers are written with six significant digits, so 1234.567 becomes 1234.57.
    void moveTo(float x, float y) override { m_svg += QStringLiteral("M%1 %2").arg(x).arg(y); }
    void lineTo(float x, float y) override { m_svg += QStringLiteral("L%1 %2").arg(x).arg(y); }
    void cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) override
    {
        m_svg += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                     .arg(c1x)
                     .arg(c1y)
                     .arg(c2x)
                     .arg(c2y)
                     .arg(x)
                     .arg(y);
    }
    // Images are left out of the document.
    void addImage(const QImage &, const QRectF &, const QTransform &) override { }

    QByteArray document() const
    {
        // Width and height equal the viewBox size, so one page unit is one pixel at the default
        // size. The white rectangle stands for the paper.
        const QString header
            = QStringLiteral(
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%3\" "
                  "height=\"%4\" viewBox=\"%1 %2 %3 %4\">\n"
                  "<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#ffffff\"/>\n")
                  .arg(m_viewBox.x())
                  .arg(m_viewBox.y())
                  .arg(m_viewBox.width())
                  .arg(m_viewBox.height());
        return (header + m_svg + QStringLiteral("</svg>\n")).toUtf8();
    }

private:
    QRectF m_viewBox;
    QString m_svg;
};

} // namespace vectortest
