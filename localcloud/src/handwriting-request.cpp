#include "handwriting-request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace localcloud {

namespace {

std::optional<int> wholeCoordinate(const QJsonValue &value, int most)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::abs(number) > most || number != std::trunc(number))
        return std::nullopt;
    return int(number);
}

bool isLanguageText(const QString &language, qsizetype most)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return !language.isEmpty() && language.size() <= most && pattern.match(language).hasMatch();
}

} // namespace

pestd::expected<HandwritingRequest, std::string>
readHandwritingRequest(const QByteArray &body, const HandwritingLimits &limits)
{
    if (body.size() > limits.maxBodyBytes)
        return pestd::unexpected(std::string("the body is larger than the service reads"));
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return pestd::unexpected(std::string("the body must be a JSON object"));
    const QJsonObject root = document.object();
    HandwritingRequest request;
    request.language = root.value(QLatin1String("configuration"))
                           .toObject()
                           .value(QLatin1String("lang"))
                           .toString();
    if (!isLanguageText(request.language, limits.maxLanguageLength))
        return pestd::unexpected(std::string("'configuration.lang' must be a short language code"));
    request.xDpi = root.value(QLatin1String("xDPI")).toDouble();
    request.yDpi = root.value(QLatin1String("yDPI")).toDouble();
    if (!(request.xDpi > 0 && request.xDpi <= 100000 && request.yDpi > 0 && request.yDpi <= 100000))
        return pestd::unexpected(std::string("'xDPI' and 'yDPI' must be positive resolutions"));
    const QJsonArray groups = root.value(QLatin1String("strokeGroups")).toArray();
    if (groups.size() != 1)
        return pestd::unexpected(std::string("'strokeGroups' must hold one stroke group"));
    const QJsonArray strokes = groups.at(0).toObject().value(QLatin1String("strokes")).toArray();
    if (strokes.size() > limits.maxStrokes)
        return pestd::unexpected(std::string("too many strokes"));
    qsizetype points = 0;
    request.strokes.reserve(size_t(strokes.size()));
    for (const QJsonValue &value : strokes) {
        const QJsonObject stroke = value.toObject();
        const QJsonArray xs = stroke.value(QLatin1String("x")).toArray();
        const QJsonArray ys = stroke.value(QLatin1String("y")).toArray();
        if (xs.size() != ys.size())
            return pestd::unexpected(std::string("a stroke's 'x' and 'y' differ in length"));
        if (xs.size() > limits.maxPointsPerStroke)
            return pestd::unexpected(std::string("a stroke has too many points"));
        points += xs.size();
        if (points > limits.maxPoints)
            return pestd::unexpected(std::string("too many points"));
        QList<QPoint> line;
        line.reserve(xs.size());
        for (qsizetype i = 0; i < xs.size(); ++i) {
            const std::optional<int> x = wholeCoordinate(xs.at(i), limits.maxCoordinate);
            const std::optional<int> y = wholeCoordinate(ys.at(i), limits.maxCoordinate);
            if (!x || !y)
                return pestd::unexpected(
                    std::string("coordinates must be whole numbers within the page's range"));
            line.append(QPoint(*x, *y));
        }
        request.strokes.push_back(std::move(line));
    }
    return request;
}

} // namespace localcloud
