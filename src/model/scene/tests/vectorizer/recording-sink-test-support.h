#pragma once

// A path sink that keeps every call it receives, grouped into paths for the tests to read,
// and fails the test when paths are not strictly nested.

#include "scene/vectorizer/scenevectorizer.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vectortest {

using scene::vectorizer::PathStyle;

struct RecordedPath
{
    PathStyle style;
    // Began through beginHighlight.
    bool highlight = false;
    // One list of points per moveTo.
    std::vector<std::vector<QPointF>> subpaths;
    // Highlight rectangles, as given to addHighlightRect.
    std::vector<QRectF> rects;

    std::size_t pointCount() const
    {
        std::size_t n = 0;
        for (const auto &subpath : subpaths)
            n += subpath.size();
        return n;
    }
};

struct RecordedImage
{
    QImage image;
    QRectF rect;
    QTransform transform;
};

class RecordingSink : public scene::vectorizer::SceneVectorizer
{
public:
    // Paths and images in the order they reached the sink; "image" and "path" entries.
    std::vector<std::string> order;
    std::vector<RecordedPath> paths;
    std::vector<RecordedImage> images;
    int cubicCalls = 0;

    void beginPath(const PathStyle &style) override
    {
        if (m_open)
            ADD_FAILURE() << "beginPath inside an open path";
        m_open = true;
        RecordedPath path;
        path.style = style;
        path.highlight = m_inHighlight;
        paths.push_back(path);
        order.push_back(m_inHighlight ? "highlight" : "path");
    }
    void endPath() override
    {
        if (!m_open)
            ADD_FAILURE() << "endPath without a path";
        m_open = false;
    }
    void moveTo(float x, float y) override
    {
        if (!m_open)
            ADD_FAILURE() << "moveTo outside a path";
        else
            paths.back().subpaths.push_back({QPointF(x, y)});
    }
    void lineTo(float x, float y) override
    {
        if (!m_open || paths.back().subpaths.empty())
            ADD_FAILURE() << "lineTo without a subpath";
        else
            paths.back().subpaths.back().push_back(QPointF(x, y));
    }
    void cubicTo(float, float, float, float, float, float) override { ++cubicCalls; }
    void addImage(const QImage &image, const QRectF &rect, const QTransform &transform) override
    {
        if (m_open)
            ADD_FAILURE() << "addImage inside an open path";
        images.push_back({image, rect, transform});
        order.push_back("image");
    }
    // Recorded, then passed to the defaults, which make a path of the rectangles.
    void beginHighlight(const PathStyle &style) override
    {
        m_inHighlight = true;
        SceneVectorizer::beginHighlight(style);
    }
    void addHighlightRect(const QRectF &rect) override
    {
        if (!paths.empty())
            paths.back().rects.push_back(rect);
        SceneVectorizer::addHighlightRect(rect);
    }
    void endHighlight() override
    {
        SceneVectorizer::endHighlight();
        m_inHighlight = false;
    }

    std::vector<RecordedPath> pathsWhere(bool highlight, bool stroke) const
    {
        std::vector<RecordedPath> result;
        for (const RecordedPath &path : paths) {
            if (path.highlight == highlight && path.style.stroke == stroke)
                result.push_back(path);
        }
        return result;
    }
    // The traced areas: filled paths that are not highlights.
    std::vector<RecordedPath> tracedPaths() const { return pathsWhere(false, false); }
    std::vector<RecordedPath> directLines() const { return pathsWhere(false, true); }
    std::vector<RecordedPath> highlights() const { return pathsWhere(true, false); }

    void clear()
    {
        order.clear();
        paths.clear();
        images.clear();
        cubicCalls = 0;
    }

private:
    bool m_open = false;
    bool m_inHighlight = false;
};

} // namespace vectortest
