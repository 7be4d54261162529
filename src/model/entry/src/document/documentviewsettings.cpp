/*
 * Holds the view settings and reports for each change what really differed, so that a caller need
 * not act on a repeated value. The setters compare before they store, while reading replaces the
 * values from the JSON object and compares them with copies taken beforehand. The custom zoom
 * remembers the orientation it was set in, apart from the current one, so the same zoom counts as
 * new once the document has been turned.
 */
#include "document/documentviewsettings.h"

bool DocumentViewSettings::setOrientation(int orientation)
{
    if (m_orientation == orientation)
        return false;
    m_orientation = orientation;
    return true;
}

bool DocumentViewSettings::setZoomMode(ZoomMode mode)
{
    if (m_zoomMode == mode)
        return false;
    m_zoomMode = mode;
    return true;
}

DocumentViewSettings::Changes DocumentViewSettings::setCustomZoom(double scale, QPointF center,
                                                                  QSizeF pageSize)
{
    const bool wasCustom = m_zoomMode == ZoomMode::CustomFit;
    // Example: a zoom set while vertical, then a turn to horizontal, then the same scale, center
    // and page size again. The orientations differ, so the zoom is stored anew for horizontal and
    // reported. The scale is compared exactly; Qt compares points and sizes approximately.
    if (wasCustom && m_customZoomScale == scale && m_customZoomCenter == center
        && m_customZoomPageSize == pageSize && m_orientation == m_customZoomOrientation)
        return {};
    m_zoomMode = ZoomMode::CustomFit;
    m_customZoomScale = scale;
    m_customZoomCenter = center;
    m_customZoomPageSize = pageSize;
    m_customZoomOrientation = m_orientation;
    Changes changes;
    // New values while the mode is already custom report customZoom alone.
    changes.zoomMode = !wasCustom;
    changes.customZoom = true;
    return changes;
}

bool DocumentViewSettings::setBackgroundFilter(const QString &filter)
{
    if (m_backgroundFilter == filter)
        return false;
    m_backgroundFilter = filter;
    return true;
}

DocumentViewSettings::Changes DocumentViewSettings::read(const QJsonObject &content)
{
    // Any text but "landscape", as well as a missing key, reads as vertical.
    const auto readOrientation = [&](const char *key) {
        return content.value(QLatin1String(key)).toString() == QLatin1String("landscape")
            ? Qt::Horizontal
            : Qt::Vertical;
    };
    m_orientation = readOrientation("orientation");

    // These copies must be taken before the assignments below, since the changes are worked out
    // from them at the end.
    const ZoomMode zoomMode = m_zoomMode;
    const double zoomScale = m_customZoomScale;
    const QPointF zoomCenter = m_customZoomCenter;
    const QSizeF zoomPageSize = m_customZoomPageSize;
    const int zoomOrientation = m_customZoomOrientation;
    const QString zoomText = content.value(QLatin1String("zoomMode")).toString();
    // A missing or unknown mode falls through to the best fit.
    m_zoomMode = zoomText == QLatin1String("fitToWidth") ? ZoomMode::FitToWidth
        : zoomText == QLatin1String("fitToHeight")       ? ZoomMode::FitToHeight
        : zoomText == QLatin1String("customFit")         ? ZoomMode::CustomFit
                                                         : ZoomMode::BestFit;
    // The defaults here equal the initial values of the members, so reading an empty object into
    // fresh settings reports no change. Keep the two in step.
    m_customZoomScale = content.value(QLatin1String("customZoomScale")).toDouble(1.0);
    m_customZoomCenter = QPointF(content.value(QLatin1String("customZoomCenterX")).toDouble(0),
                                 content.value(QLatin1String("customZoomCenterY")).toDouble(936));
    m_customZoomPageSize
        = QSizeF(content.value(QLatin1String("customZoomPageWidth")).toDouble(1404),
                 content.value(QLatin1String("customZoomPageHeight")).toDouble(1872));
    m_customZoomOrientation = readOrientation("customZoomOrientation");

    Changes changes;
    changes.backgroundFilter
        = setBackgroundFilter(content.value(QLatin1String("viewBackgroundFilter")).toString());
    changes.zoomMode = m_zoomMode != zoomMode;
    // qFuzzyCompare is relative to the smaller value, so against a coordinate of 0 only another 0
    // is equal: a center x going from 0 to 0.0000001 counts as a change.
    changes.customZoom = m_customZoomScale != zoomScale
        || !qFuzzyCompare(m_customZoomCenter.x(), zoomCenter.x())
        || !qFuzzyCompare(m_customZoomCenter.y(), zoomCenter.y())
        || !qFuzzyCompare(m_customZoomPageSize.width(), zoomPageSize.width())
        || !qFuzzyCompare(m_customZoomPageSize.height(), zoomPageSize.height())
        || m_customZoomOrientation != zoomOrientation;
    return changes;
}
