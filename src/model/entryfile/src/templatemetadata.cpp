/*
 * Turns a template's parsed JSON object into a TemplateMetadata value, and decodes its icon
 * separately as raw bytes. Reading does not fail: a missing or mistyped value becomes an empty
 * text, an empty list or 0, so callers get no error to check.
 */
#include "entryfile/templatemetadata.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// A value that is not an array gives an empty list, and elements that are not strings are dropped:
// ["a", 3, "b"] becomes "a", "b".
QStringList stringsOf(const QJsonValue &value)
{
    QStringList strings;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isString())
            strings.append(element.toString());
    }
    return strings;
}

std::int32_t wholeNumberOf(const QJsonValue &value)
{
    const double number = value.toDouble();
    // The range is checked before the cast, because converting an out-of-range double to an
    // integer is undefined. 2.0 reads as 2; 2.5 and 3000000000 read as 0.
    if (!value.isDouble() || !std::isfinite(number) || std::floor(number) != number
        || number < std::numeric_limits<std::int32_t>::min()
        || number > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(number);
}

} // namespace

TemplateMetadata TemplateMetadata::fromJson(const QJsonObject &object)
{
    TemplateMetadata metadata;
    metadata.name = object.value(QStringLiteral("name")).toString();
    metadata.author = object.value(QStringLiteral("author")).toString();
    metadata.templateVersion = object.value(QStringLiteral("templateVersion")).toString();
    metadata.formatVersion = wholeNumberOf(object.value(QStringLiteral("formatVersion")));
    metadata.categories = stringsOf(object.value(QStringLiteral("categories")));
    const QString orientation = object.value(QStringLiteral("orientation")).toString();
    // Any other text keeps the orientation that a new TemplateMetadata starts with.
    if (orientation == u"portrait")
        metadata.orientation = Portrait;
    else if (orientation == u"landscape")
        metadata.orientation = Landscape;
    metadata.supportedScreens = stringsOf(object.value(QStringLiteral("supportedScreens")));
    return metadata;
}

QByteArray templateIconData(const QJsonObject &object)
{
    const QJsonValue icon = object.value(QStringLiteral("iconData"));
    if (!icon.isString())
        return {};
    // Characters outside the alphabet are skipped; the padding may be missing.
    return QByteArray::fromBase64(icon.toString().toLatin1(), QByteArray::Base64Encoding);
}
