#include "localcloud-log.h"

Q_LOGGING_CATEGORY(lcLocalCloud, "qz.localcloud", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLocalCloudGate, "qz.localcloud.gate", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLocalCloudStore, "qz.localcloud.store", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLocalCloudNotifications, "qz.localcloud.notifications", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLocalCloudSync, "qz.localcloud.sync", QtInfoMsg)

#include <QRegularExpression>

namespace localcloud {

namespace {

QtMessageHandler previousHandler = nullptr;

void redactingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString redacted = redactSecrets(message);
    if (previousHandler)
        previousHandler(type, context, redacted);
}

} // namespace

QString redactSecrets(const QString &message)
{
    static const QRegularExpression fields(
        QStringLiteral(R"(((?:proxy-)?authorization|(?:set-)?cookie))"
                       R"((["']?\s*[:=,]\s*(?:QVariant\([^,]*,\s*)?["']?)[^"'\r\n)]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(QStringLiteral(R"(\b(Bearer)\s+[^\s"',)]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression webToken(
        QStringLiteral(R"(eyJ[A-Za-z0-9_-]*\.[A-Za-z0-9_-]*(?:\.[A-Za-z0-9_-]*)?)"));
    static const QRegularExpression query(QStringLiteral(R"(([?&;]secret=)[^&\s"')]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString text = message;
    text.replace(fields, QStringLiteral("\\1\\2<redacted>"));
    text.replace(bearer, QStringLiteral("\\1 <redacted>"));
    text.replace(webToken, QStringLiteral("<token>"));
    text.replace(query, QStringLiteral("\\1<redacted>"));
    return text;
}

void installRedactingMessageHandler()
{
    previousHandler = qInstallMessageHandler(&redactingHandler);
}

} // namespace localcloud
