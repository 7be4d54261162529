#include "devicerecovery/devicerecovery-json-parser.h"

#include "shared/log.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QLoggingCategory>

#include <fmt/format.h>

Q_LOGGING_CATEGORY(lcRecoveryJsonParser, "qz.recovery.jsonparser", QtInfoMsg)

namespace pefm::libs::recovery {

std::string RecoveryParseError::text() const
{
    return fmt::format("{} with message '{}'", type == Type::Empty ? "Type::Empty" : "Type::Json",
                       message);
}

pestd::expected<QJsonObject, RecoveryParseError> parseRecoveryOutput(std::string_view text)
{
    using Error = RecoveryParseError;
    if (text.empty())
        return pestd::unexpected(Error {Error::Type::Empty, "Object to parse is empty"});
    LOG_DEBUG(lcRecoveryJsonParser, "Recovery tool says: {}", text);
    const auto first = text.find('{');
    const auto last = text.rfind('}');
    if (first == std::string_view::npos || last == std::string_view::npos || last < first)
        return pestd::unexpected(
            Error {Error::Type::Json, "Json trace message start and end char not found"});
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(text.data() + first, static_cast<qsizetype>(last - first + 1)), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return pestd::unexpected(Error {Error::Type::Json, "Error parsing Json document"});
    if (!document.isObject())
        return pestd::unexpected(Error {Error::Type::Json, "Json document is not a Json object"});
    return document.object();
}

RecoveryStatus parseRecoveryStatus(const QJsonObject &message, const QString &command)
{
    RecoveryStatus status;
    if (!message.contains(QStringLiteral("fields")))
        return status;
    const QJsonObject fields = message.value(QStringLiteral("fields")).toObject();
    if (!fields.contains(QStringLiteral("command"))
        || fields.value(QStringLiteral("command")).toString() != command)
        return status;
    const QString text = fields.value(QStringLiteral("status")).toString();
    status.result = text == QLatin1String("OK") ? DeviceRecovery::OK
        : text == QLatin1String("FAIL")         ? DeviceRecovery::FAIL
                                                : DeviceRecovery::PENDING;
    if (fields.contains(QStringLiteral("progress"))) {
        const QJsonValue progress = fields.value(QStringLiteral("progress"));
        status.progress = progress.isDouble() ? progress.toDouble() : -1;
    }
    if (fields.contains(QStringLiteral("task")))
        status.task = fields.value(QStringLiteral("task")).toString();
    return status;
}

} // namespace pefm::libs::recovery
