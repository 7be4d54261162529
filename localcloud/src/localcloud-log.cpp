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

struct SecretPatterns
{
    QRegularExpression fields {
        QStringLiteral(R"(((?:proxy-)?authorization|(?:set-)?cookie))"
                       R"((["']?\s*[:=,]\s*(?:QVariant\([^,]*,\s*)?["']?)[^"'\r\n)]*)"),
        QRegularExpression::CaseInsensitiveOption};
    QRegularExpression bearer {QStringLiteral(R"(\b(Bearer)\s+[^\s"',)]+)"),
                               QRegularExpression::CaseInsensitiveOption};
    QRegularExpression webToken {
        QStringLiteral(R"(eyJ[A-Za-z0-9_-]*\.[A-Za-z0-9_-]*(?:\.[A-Za-z0-9_-]*)?)")};
    QRegularExpression query {QStringLiteral(R"(([?&;]secret=)[^&\s"')]*)"),
                              QRegularExpression::CaseInsensitiveOption};
};

// Never destroyed: Qt logs until the process's last moment (the unloading of its plugins,
// at debug level, runs after the statics of this file are gone), and every line goes through
// these. A destroyed expression crashed the handler at exit, or deadlocked it.
const SecretPatterns &secretPatterns()
{
    static const SecretPatterns *const patterns = new SecretPatterns;
    return *patterns;
}

void redactingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString redacted = redactSecrets(message);
    if (previousHandler)
        previousHandler(type, context, redacted);
}

} // namespace

QString redactSecrets(const QString &message)
{
    const SecretPatterns &patterns = secretPatterns();
    QString text = message;
    text.replace(patterns.fields, QStringLiteral("\\1\\2<redacted>"));
    text.replace(patterns.bearer, QStringLiteral("\\1 <redacted>"));
    text.replace(patterns.webToken, QStringLiteral("<token>"));
    text.replace(patterns.query, QStringLiteral("\\1<redacted>"));
    return text;
}

void installRedactingMessageHandler()
{
    previousHandler = qInstallMessageHandler(&redactingHandler);
}

} // namespace localcloud
