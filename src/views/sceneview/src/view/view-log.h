#pragma once

// The logging categories of the page view's tiles and viewports, and the way their records
// print geometry: a point as "x,y", a size as "wxh" and a rectangle as "left,top wxh".
// Formatters rather than helper functions, so that a disabled debug record formats nothing.

#include "shared/log.h"
#include "shared/qobject-format.h"

#include <QLoggingCategory>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <fmt/format.h>

Q_DECLARE_LOGGING_CATEGORY(lcSceneView)
Q_DECLARE_LOGGING_CATEGORY(lcSceneTileManager)
Q_DECLARE_LOGGING_CATEGORY(lcClientSceneViewport)
Q_DECLARE_LOGGING_CATEGORY(lcDeviceSceneViewport)

namespace sceneview::impl {

struct GeometryFormatterBase
{
    constexpr auto parse(fmt::format_parse_context &context) { return context.begin(); }
};

} // namespace sceneview::impl

template<>
struct fmt::formatter<QPointF> : sceneview::impl::GeometryFormatterBase
{
    auto format(const QPointF &p, format_context &context) const
    {
        return fmt::format_to(context.out(), "{},{}", p.x(), p.y());
    }
};

template<>
struct fmt::formatter<QSize> : sceneview::impl::GeometryFormatterBase
{
    auto format(const QSize &s, format_context &context) const
    {
        return fmt::format_to(context.out(), "{}x{}", s.width(), s.height());
    }
};

template<>
struct fmt::formatter<QRectF> : sceneview::impl::GeometryFormatterBase
{
    auto format(const QRectF &r, format_context &context) const
    {
        return fmt::format_to(context.out(), "{},{} {}x{}", r.x(), r.y(), r.width(), r.height());
    }
};

template<>
struct fmt::formatter<QRect> : sceneview::impl::GeometryFormatterBase
{
    auto format(const QRect &r, format_context &context) const
    {
        return fmt::format_to(context.out(), "{},{} {}x{}", r.x(), r.y(), r.width(), r.height());
    }
};
