#pragma once

// The reader of the recovery program's JSON-lines trace: one status object per line, whose
// "fields" hold the command it runs, its status and optionally progress and task.

#include "devicerecovery/devicerecovery.h"
#include "pestd/expected.h"

#include <QJsonObject>
#include <QString>

#include <string>
#include <string_view>

namespace pefm::libs::recovery {

using Result = DeviceRecovery::Result;

struct RecoveryParseError
{
    enum class Type { Empty = 0, Json = 1 };
    Type type = Type::Empty;
    std::string message;

    // "Type::Json with message 'Error parsing Json document'".
    std::string text() const;
};

struct RecoveryStatus
{
    Result result = DeviceRecovery::UNEXPECTED_MESSAGE;
    // -1 when the message carries none.
    double progress = -1;
    QString task;
};

// The object between the first "{" and the last "}" of one line.
pestd::expected<QJsonObject, RecoveryParseError> parseRecoveryOutput(std::string_view text);

// What the message says about `command`; a message of another command is UNEXPECTED_MESSAGE.
RecoveryStatus parseRecoveryStatus(const QJsonObject &message, const QString &command);

} // namespace pefm::libs::recovery
