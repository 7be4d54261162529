#pragma once

// How a document is shown, as its content file stores it: the orientation, the zoom mode and
// the custom zoom, and the background filter. Each change answers what it changed, for the
// document to mark and announce.

#include "entry/document.h"

#include <QJsonObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

class DocumentViewSettings
{
public:
    using ZoomMode = Document::ZoomMode;

    struct Changes
    {
        bool zoomMode = false;
        bool customZoom = false;
        bool backgroundFilter = false;
    };

    int orientation() const { return m_orientation; }
    ZoomMode zoomMode() const { return m_zoomMode; }
    double customZoomScale() const { return m_customZoomScale; }
    QPointF customZoomCenter() const { return m_customZoomCenter; }
    QSizeF customZoomPageSize() const { return m_customZoomPageSize; }
    int customZoomOrientation() const { return m_customZoomOrientation; }
    const QString &backgroundFilter() const { return m_backgroundFilter; }

    bool setOrientation(int orientation);
    bool setZoomMode(ZoomMode mode);
    // The custom zoom, for the orientation of now; it makes the zoom mode custom.
    Changes setCustomZoom(double scale, QPointF center, QSizeF pageSize);
    bool setBackgroundFilter(const QString &filter);
    // The content file's keys; a missing one reads as its default. The orientation read is
    // no change.
    Changes read(const QJsonObject &content);

private:
    int m_orientation = Qt::Vertical;
    ZoomMode m_zoomMode = ZoomMode::BestFit;
    double m_customZoomScale = 1.0;
    QPointF m_customZoomCenter {0, 936};
    QSizeF m_customZoomPageSize {1404, 1872};
    int m_customZoomOrientation = Qt::Vertical;
    QString m_backgroundFilter;
};
