#pragma once

// Handwriting conversion requests as clients send them, written with the single-stroke font.

#include "hershey.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <vector>

namespace lctest {

// A request body: tenths of a page unit, one stroke group.
inline QJsonObject handwritingBody(const std::vector<hershey::Stroke> &strokes,
                                   const QString &language = QStringLiteral("en_US"))
{
    QJsonArray sent;
    for (const hershey::Stroke &stroke : strokes) {
        QJsonArray xs;
        QJsonArray ys;
        for (const QPointF &point : stroke) {
            xs.append(int(point.x() * 10));
            ys.append(int(point.y() * 10));
        }
        sent.append(QJsonObject {{"x", xs}, {"y", ys}});
    }
    return QJsonObject {
        {"xDPI", 2280},
        {"yDPI", 2280},
        {"width", 14040},
        {"height", 18720},
        {"contentType", "Raw Content"},
        {"configuration", QJsonObject {{"lang", language}}},
        {"strokeGroups", QJsonArray {QJsonObject {{"strokes", sent}}}},
    };
}

// Lines of writing down a page, which take the reader a while.
inline std::vector<hershey::Stroke> writtenPage(const hershey::Font &font, int lines)
{
    std::vector<hershey::Stroke> page;
    for (int line = 0; line < lines; ++line) {
        const std::vector<hershey::Stroke> written = font.write(
            "the quick brown fox jumps over the lazy dog", {60.0, 120.0 + line * 72}, 2.5);
        page.insert(page.end(), written.begin(), written.end());
    }
    return page;
}

} // namespace lctest
