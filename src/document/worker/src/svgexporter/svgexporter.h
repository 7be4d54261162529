#pragma once

// Writes each exported page as one SVG file: the page's template background as an embedded
// PNG stretched over the page rectangle, then the handwriting as the vectorizer's paths and
// images, in scene units (page pixels at 227 per inch).

#include "worker/documentexporter.h"

#include "scene/vectorizer/scenevectorizer.h"

#include <QString>
#include <QStringList>

class SvgExporter : public DocumentExporter, public scene::vectorizer::SceneVectorizer
{
    Q_OBJECT

public:
    static constexpr DocumentWorkerExportSettings::Type format
        = DocumentWorkerExportSettings::Type::Svg;

    using DocumentExporter::DocumentExporter;

    bool needsLines() override { return true; }
    bool needsBackgroundImage() override { return true; }
    bool beginExport() override;
    // A page that is not locked by this thread, or has no scene, yields no file.
    void exportPage(Page *page, int index) override;
    void endExport() override;
    // Files already written stay.
    void cancelExport() override;

    void beginPath(const scene::vectorizer::PathStyle &style) override;
    void endPath() override;
    void moveTo(float x, float y) override;
    void lineTo(float x, float y) override;
    void cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) override;
    void addImage(const QImage &image, const QRectF &rect, const QTransform &transform) override;

    // Six significant digits, exponent form for very small or large values.
    static QString number(double value);

private:
    void addBackground(const QRectF &bounds);
    void clearPage();

    QString currentPathText;
    QStringList bodyElements;
    QStringList backgroundElements;
    QString headerText;
};
