#pragma once

// The values a document renderer hands its document worker. Geometry is in page pixels at
// 227 per inch (a PDF point is 227/72 pixels), measured from the page's top-left corner.
// A table-of-contents entry is the entry model's DocumentChapter, which documents hand on.

#include "entry/documentchapter.h"

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QRectF>
#include <QString>

#include <variant>

// A page image, or the marker of a render that failed. Callers only ask which it holds.
class RenderResult
{
public:
    struct Failure
    { };

    RenderResult(Failure) : m_value(Failure {}) { }
    RenderResult(QImage image) : m_value(std::move(image)) { }
    static RenderResult failure() { return RenderResult(Failure {}); }

    bool hasImage() const { return std::holds_alternative<QImage>(m_value); }
    // Only when hasImage().
    const QImage &image() const { return std::get<QImage>(m_value); }

private:
    std::variant<Failure, QImage> m_value;
};

enum class DocumentOrientation {
    // Pages of both orientations, or no document.
    Mixed = 0,
    Portrait = 1,
    Landscape = 2,
};

// One rectangle of a search hit.
class PageSearchResultMetrics
{
    Q_GADGET
    Q_PROPERTY(QRectF boundingRect MEMBER boundingRect)
    Q_PROPERTY(double baseline MEMBER baseline)

public:
    QRectF boundingRect;
    // The vertical position of the text line.
    double baseline = 0;

    friend bool operator==(const PageSearchResultMetrics &, const PageSearchResultMetrics &)
        = default;
};

// One hit: a rectangle for each line it covers.
class PageSearchResult
{
    Q_GADGET
    Q_PROPERTY(int page MEMBER page)
    Q_PROPERTY(QList<PageSearchResultMetrics> metrics MEMBER metrics)

public:
    // Hits found in a document's own text layer, as against hits in handwriting.
    static constexpr int TextLayerKind = 2;

    int page = 0;
    QList<PageSearchResultMetrics> metrics;
    int kind = TextLayerKind;

    friend bool operator==(const PageSearchResult &, const PageSearchResult &) = default;
};

Q_DECLARE_METATYPE(PageSearchResultMetrics)
Q_DECLARE_METATYPE(PageSearchResult)

// Registers the value types and their lists for queued signals and QML. Idempotent.
void registerDocumentRendererTypes();
