#include "options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

namespace localcloud {

namespace {

constexpr qint64 MaxLifetime = 10LL * 365 * 24 * 3600;
constexpr auto CodeCommand = "code";
constexpr qint64 MaxBlobSize = qint64(1) << 30;
constexpr qint64 MaxConnections = 100000;
constexpr qint64 MaxWaitSeconds = 3600;

bool isDnsLabel(const QString &name)
{
    return name.size() <= 63 && !name.startsWith(u'-') && !name.endsWith(u'-')
        && std::all_of(name.begin(), name.end(), [](QChar c) {
               return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
                   || (c >= u'0' && c <= u'9') || c == u'-';
           });
}

bool isScopeList(const QString &scopes)
{
    return scopes.size() <= 1024 && std::all_of(scopes.begin(), scopes.end(), [](QChar c) {
               return c == u' ' || (c > u' ' && c < QChar(0x7f));
           });
}

std::optional<qint64> number(const QString &text, qint64 lowest, qint64 highest)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// Sets the target from a number of seconds from 1 to `highest` when the option is given; what
// is wrong with the value when it is not such a number.
template<typename Duration>
std::optional<QString> readSeconds(const QCommandLineParser &parser,
                                   const QCommandLineOption &option, qint64 highest,
                                   Duration &target)
{
    if (!parser.isSet(option))
        return std::nullopt;
    const auto value = number(parser.value(option), 1, highest);
    if (!value) {
        return QStringLiteral("--%1 takes a number of seconds from 1 to %2")
            .arg(option.names().front())
            .arg(highest);
    }
    target = std::chrono::seconds(*value);
    return std::nullopt;
}

qint64 wholeSeconds(std::chrono::milliseconds duration)
{
    return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

} // namespace

QString defaultDataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("localcloud"));
}

pestd::expected<Options, OptionsExit> parseOptions(const QStringList &arguments)
{
    Options options;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The local cloud service: discovery, pairing, tokens, push "
                       "notifications and sync over HTTPS on 127.0.0.1.\n"
                       "'localcloud code --data DIR' prints a fresh one-time code of the "
                       "service that runs on DIR."));
    const QCommandLineOption help(QStringList {"h", "help"}, QStringLiteral("Show this help."));
    const QCommandLineOption data(
        "data", QStringLiteral("The data folder (default: %1).").arg(defaultDataFolder()), "dir");
    const QCommandLineOption port("port",
                                  QStringLiteral("The port on 127.0.0.1; 0 picks a free one "
                                                 "(default: %1).")
                                      .arg(options.port),
                                  "n");
    const QCommandLineOption tokenLifetime(
        "token-lifetime",
        QStringLiteral("Seconds that a user token is valid (default: %1).")
            .arg(options.cloud.tokenLifetime.count()),
        "seconds");
    const QCommandLineOption codeLifetime(
        "code-lifetime",
        QStringLiteral("Seconds that a one-time code is valid (default: %1).")
            .arg(options.cloud.codeLifetime.count()),
        "seconds");
    const QCommandLineOption deviceTokenLifetime(
        "device-token-lifetime",
        QStringLiteral("Seconds that a device token is valid after pairing (default: %1).")
            .arg(options.cloud.deviceTokenLifetime.count()),
        "seconds");
    const QCommandLineOption clockOffset(
        "clock-offset",
        QStringLiteral("Seconds that the service's clock is ahead of the machine's, behind when "
                       "negative: the times of its tokens and codes (default: 0)."),
        "seconds");
    const QCommandLineOption scopes(
        "scopes",
        QStringLiteral("The scopes of user tokens, separated by spaces (default: \"%1\").")
            .arg(options.cloud.scopes),
        "list");
    const QCommandLineOption gateway(
        "gateway",
        QStringLiteral("The gateway name of user tokens, one DNS label or empty "
                       "(default: \"%1\").")
            .arg(options.cloud.gateway),
        "name");
    const QCommandLineOption refuseReports(
        "refuse-reports",
        QStringLiteral("Answer sync reports with 410, which turns reporting off in clients."));
    const QCommandLineOption maxBlobSize(
        "max-blob-size",
        QStringLiteral("The largest blob upload in bytes; larger ones get 413 (default: %1).")
            .arg(options.sync.maxBlobBytes),
        "bytes");
    const QCommandLineOption maxConnections(
        "max-connections",
        QStringLiteral("Open connections at most; when all are open, a new one replaces the one "
                       "that has waited longest for a request (default: %1).")
            .arg(options.connections.maxConnections),
        "n");
    const QCommandLineOption helloTimeout(
        "hello-timeout",
        QStringLiteral("Seconds that a new connection has for its TLS handshake (default: %1).")
            .arg(wholeSeconds(options.connections.helloDeadline)),
        "seconds");
    const QCommandLineOption headTimeout(
        "head-timeout",
        QStringLiteral("Seconds that a connection has after its handshake for the head of its "
                       "first request (default: %1).")
            .arg(wholeSeconds(options.connections.headDeadline)),
        "seconds");
    const QCommandLineOption requestTimeout(
        "request-timeout",
        QStringLiteral("Seconds that a connection may go without progress in a request or its "
                       "answer, and may wait for its next request (default: %1).")
            .arg(wholeSeconds(options.connections.deadline)),
        "seconds");
    const QCommandLineOption minBodyRate(
        "min-body-rate",
        QStringLiteral("Bytes a second that a request body must average: a body of N bytes has "
                       "the request timeout and N divided by this many seconds (default: %1).")
            .arg(options.connections.minBodyRate),
        "bytes");
    parser.addOptions({help, data, port, tokenLifetime, codeLifetime, deviceTokenLifetime,
                       clockOffset, scopes, gateway, refuseReports, maxBlobSize, maxConnections,
                       helloTimeout, headTimeout, requestTimeout, minBodyRate});

    const auto fail = [&](const QString &text) {
        return pestd::unexpected(
            OptionsExit {QStringLiteral("localcloud: %1\nTry 'localcloud --help'.").arg(text), 2});
    };
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(help))
        return pestd::unexpected(OptionsExit {parser.helpText(), 0});
    QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty() && positional.front() == QLatin1String(CodeCommand)) {
        options.command = Options::Command::PrintCode;
        positional.removeFirst();
    }
    if (!positional.isEmpty())
        return fail(QStringLiteral("unexpected argument %1").arg(positional.front()));

    options.dataFolder = parser.isSet(data) ? parser.value(data) : defaultDataFolder();
    if (options.dataFolder.isEmpty())
        return fail(QStringLiteral("the data folder must not be empty"));
    if (parser.isSet(port)) {
        const auto value = number(parser.value(port), 0, 65535);
        if (!value)
            return fail(QStringLiteral("--port takes a number from 0 to 65535"));
        options.port = quint16(*value);
    }
    for (const auto &[option, target] :
         {std::pair {&tokenLifetime, &options.cloud.tokenLifetime},
          std::pair {&codeLifetime, &options.cloud.codeLifetime},
          std::pair {&deviceTokenLifetime, &options.cloud.deviceTokenLifetime}}) {
        if (const auto wrong = readSeconds(parser, *option, MaxLifetime, *target))
            return fail(*wrong);
    }
    if (parser.isSet(clockOffset)) {
        const auto value = number(parser.value(clockOffset), -MaxLifetime, MaxLifetime);
        if (!value)
            return fail(QStringLiteral("--clock-offset takes a number of seconds from -%1 to %1")
                            .arg(MaxLifetime));
        options.cloud.clockOffset = std::chrono::seconds(*value);
    }
    if (parser.isSet(scopes)) {
        if (!isScopeList(parser.value(scopes)))
            return fail(QStringLiteral("--scopes takes printable ASCII, at most 1024 characters"));
        options.cloud.scopes = parser.value(scopes);
    }
    if (parser.isSet(gateway)) {
        // Clients make the gateway name into a host name.
        if (!isDnsLabel(parser.value(gateway)))
            return fail(QStringLiteral("--gateway takes one DNS label (letters, digits and "
                                       "hyphens, at most 63) or nothing"));
        options.cloud.gateway = parser.value(gateway);
    }
    options.sync.refuseReports = parser.isSet(refuseReports);
    if (parser.isSet(maxBlobSize)) {
        const auto value = number(parser.value(maxBlobSize), 1, MaxBlobSize);
        if (!value)
            return fail(QStringLiteral("--max-blob-size takes a number of bytes from 1 to %1")
                            .arg(MaxBlobSize));
        options.sync.maxBlobBytes = *value;
    }
    if (parser.isSet(maxConnections)) {
        const auto value = number(parser.value(maxConnections), 1, MaxConnections);
        if (!value)
            return fail(QStringLiteral("--max-connections takes a number from 1 to %1")
                            .arg(MaxConnections));
        options.connections.maxConnections = int(*value);
    }
    for (const auto &[option, target] :
         {std::pair {&helloTimeout, &options.connections.helloDeadline},
          std::pair {&headTimeout, &options.connections.headDeadline},
          std::pair {&requestTimeout, &options.connections.deadline}}) {
        if (const auto wrong = readSeconds(parser, *option, MaxWaitSeconds, *target))
            return fail(*wrong);
    }
    if (parser.isSet(minBodyRate)) {
        const auto value = number(parser.value(minBodyRate), 1, MaxBlobSize);
        if (!value)
            return fail(QStringLiteral("--min-body-rate takes a number of bytes from 1 to %1")
                            .arg(MaxBlobSize));
        options.connections.minBodyRate = *value;
    }
    return options;
}

} // namespace localcloud
