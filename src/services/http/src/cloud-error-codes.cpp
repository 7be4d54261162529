/*
 * Parses the JSON body of a cloud error into a map of known text fields and reads values back from
 * it. Parsing accepts a body whose type URL starts with the common base and has an id after it.
 * The URL and id accessors lean on that: without a type they throw std::out_of_range.
 */
#include "http/cloud-error-codes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <stdexcept>

namespace http {

namespace {

constexpr Field kFields[] = {Field::type,    Field::title,    Field::detail,
                             Field::message, Field::instance, Field::minVersion};

} // namespace

pestd::expected<CloudError, std::string> parseCloudError(std::string_view body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(body.data(), static_cast<qsizetype>(body.size())), &parseError);
    // A null document means malformed JSON. A valid array passes here, gives an empty object and
    // fails below for lack of 'type'.
    if (document.isNull()) {
        return pestd::make_unexpected(
            fmt::format("json parse error in cloud error body: {}", parseError.errorString()));
    }
    const QJsonObject object = document.object();
    CloudError error;
    for (const Field field : kFields) {
        const QString name = QString::fromStdString(fmt::format("{:s}", field));
        const auto member = object.constFind(name);
        if (member == object.constEnd())
            continue;
        // A member that is not a string is kept as empty text, so a numeric type fails the prefix
        // check below and is not reported as missing.
        error.emplace(field, member->isString() ? member->toString().toStdString() : std::string());
    }
    const auto type = error.find(Field::type);
    if (type == error.end())
        return pestd::make_unexpected(std::string("cloud error body missing 'type'"));
    const std::string &url = type->second;
    if (!url.starts_with(kCloudErrorTypeBaseUrl)) {
        return pestd::make_unexpected(
            fmt::format("cloud error body has unknown 'type' url: {}", url));
    }
    // Any one character after the base URL counts as the separator.
    if (url.size() <= kCloudErrorTypeBaseUrl.size() + 1) {
        return pestd::make_unexpected(
            fmt::format("cloud error body lacks 'id' part of 'type' url: {}", url));
    }
    return error;
}

std::string_view cloudErrorTypeUrl(const CloudError &error)
{
    // The view points into the map's own string, so the error must outlive it and stay unchanged.
    return error.at(Field::type);
}

std::string_view cloudErrorId(const CloudError &error)
{
    const std::string &url = error.at(Field::type);
    if (url.size() <= kCloudErrorTypeBaseUrl.size())
        throw std::out_of_range("cloud error type url has no id");
    // The +1 skips the separator: the base URL followed by "/quota" gives "quota".
    return std::string_view(url).substr(kCloudErrorTypeBaseUrl.size() + 1);
}

std::optional<std::string> cloudErrorField(const CloudError &error, Field field)
{
    const auto it = error.find(field);
    if (it == error.end())
        return std::nullopt;
    return it->second;
}

std::string formatCloudError(const CloudError &error)
{
    std::string text = "{";
    // The {:?} format escapes quotes and line breaks, so each value stays on one line.
    for (const auto &[field, value] : error)
        text = fmt::format("{}\n  \"{}\": \"optional({:?})\",", text, field, value);
    return fmt::format("{}\n}}", text);
}

} // namespace http
