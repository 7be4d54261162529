#include "options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

#include <optional>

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

struct CommandLineOptions
{
    QCommandLineOption help;
    QCommandLineOption data;
    QCommandLineOption port;
    QCommandLineOption tokenLifetime;
    QCommandLineOption codeLifetime;
    QCommandLineOption deviceTokenLifetime;
    QCommandLineOption clockOffset;
    QCommandLineOption scopes;
    QCommandLineOption gateway;
    QCommandLineOption refuseReports;
    QCommandLineOption maxBlobSize;
    QCommandLineOption maxConnections;
    QCommandLineOption helloTimeout;
    QCommandLineOption headTimeout;
    QCommandLineOption requestTimeout;
    QCommandLineOption minBodyRate;
};

// The options, their help giving the defaults.
CommandLineOptions commandLineOptions(const Options &defaults)
{
    return {
        .help = QCommandLineOption(QStringList {"h", "help"}, QStringLiteral("Show this help.")),
        .data = QCommandLineOption(
            "data", QStringLiteral("The data folder (default: %1).").arg(defaultDataFolder()),
            "dir"),
        .port = QCommandLineOption("port",
                                   QStringLiteral("The port on 127.0.0.1; 0 picks a free one "
                                                  "(default: %1).")
                                       .arg(defaults.port),
                                   "n"),
        .tokenLifetime
        = QCommandLineOption("token-lifetime",
                             QStringLiteral("Seconds that a user token is valid (default: %1).")
                                 .arg(defaults.cloud.tokenLifetime.count()),
                             "seconds"),
        .codeLifetime
        = QCommandLineOption("code-lifetime",
                             QStringLiteral("Seconds that a one-time code is valid (default: %1).")
                                 .arg(defaults.cloud.codeLifetime.count()),
                             "seconds"),
        .deviceTokenLifetime = QCommandLineOption(
            "device-token-lifetime",
            QStringLiteral("Seconds that a device token is valid after pairing (default: %1).")
                .arg(defaults.cloud.deviceTokenLifetime.count()),
            "seconds"),
        .clockOffset = QCommandLineOption(
            "clock-offset",
            QStringLiteral(
                "Seconds that the service's clock is ahead of the machine's, behind when "
                "negative: the times of its tokens and codes (default: 0)."),
            "seconds"),
        .scopes = QCommandLineOption(
            "scopes",
            QStringLiteral("The scopes of user tokens, separated by spaces (default: \"%1\").")
                .arg(defaults.cloud.scopes),
            "list"),
        .gateway = QCommandLineOption(
            "gateway",
            QStringLiteral("The gateway name of user tokens, one DNS label or empty "
                           "(default: \"%1\").")
                .arg(defaults.cloud.gateway),
            "name"),
        .refuseReports = QCommandLineOption(
            "refuse-reports",
            QStringLiteral("Answer sync reports with 410, which turns reporting off in clients.")),
        .maxBlobSize = QCommandLineOption(
            "max-blob-size",
            QStringLiteral("The largest blob upload in bytes; larger ones get 413 (default: %1).")
                .arg(defaults.sync.maxBlobBytes),
            "bytes"),
        .maxConnections = QCommandLineOption(
            "max-connections",
            QStringLiteral(
                "Open connections at most; when all are open, a new one replaces the one "
                "that has waited longest for a request (default: %1).")
                .arg(defaults.connections.maxConnections),
            "n"),
        .helloTimeout = QCommandLineOption(
            "hello-timeout",
            QStringLiteral("Seconds that a new connection has for its TLS handshake (default: %1).")
                .arg(wholeSeconds(defaults.connections.helloDeadline)),
            "seconds"),
        .headTimeout = QCommandLineOption(
            "head-timeout",
            QStringLiteral("Seconds that a connection has after its handshake for the head of its "
                           "first request (default: %1).")
                .arg(wholeSeconds(defaults.connections.headDeadline)),
            "seconds"),
        .requestTimeout = QCommandLineOption(
            "request-timeout",
            QStringLiteral("Seconds that a connection may go without progress in a request or its "
                           "answer, and may wait for its next request (default: %1).")
                .arg(wholeSeconds(defaults.connections.deadline)),
            "seconds"),
        .minBodyRate = QCommandLineOption(
            "min-body-rate",
            QStringLiteral("Bytes a second that a request body must average: a body of N bytes has "
                           "the request timeout and N divided by this many seconds (default: %1).")
                .arg(defaults.connections.minBodyRate),
            "bytes"),
    };
}

// Reads the values of the options set into options; the fault of the first that is wrong.
std::optional<QString> readOptionValues(const QCommandLineParser &parser,
                                        const CommandLineOptions &cl, Options &options)
{
    options.dataFolder = parser.isSet(cl.data) ? parser.value(cl.data) : defaultDataFolder();
    if (options.dataFolder.isEmpty())
        return QStringLiteral("the data folder must not be empty");
    if (parser.isSet(cl.port)) {
        const auto value = number(parser.value(cl.port), 0, 65535);
        if (!value)
            return QStringLiteral("--port takes a number from 0 to 65535");
        options.port = quint16(*value);
    }
    for (const auto &[option, target] :
         {std::pair {&cl.tokenLifetime, &options.cloud.tokenLifetime},
          std::pair {&cl.codeLifetime, &options.cloud.codeLifetime},
          std::pair {&cl.deviceTokenLifetime, &options.cloud.deviceTokenLifetime}}) {
        if (const auto wrong = readSeconds(parser, *option, MaxLifetime, *target))
            return *wrong;
    }
    if (parser.isSet(cl.clockOffset)) {
        const auto value = number(parser.value(cl.clockOffset), -MaxLifetime, MaxLifetime);
        if (!value)
            return QStringLiteral("--clock-offset takes a number of seconds from -%1 to %1")
                .arg(MaxLifetime);
        options.cloud.clockOffset = std::chrono::seconds(*value);
    }
    if (parser.isSet(cl.scopes)) {
        if (!isScopeList(parser.value(cl.scopes)))
            return QStringLiteral("--scopes takes printable ASCII, at most 1024 characters");
        options.cloud.scopes = parser.value(cl.scopes);
    }
    if (parser.isSet(cl.gateway)) {
        // Clients make the gateway name into a host name.
        if (!isDnsLabel(parser.value(cl.gateway)))
            return QStringLiteral("--gateway takes one DNS label (letters, digits and "
                                  "hyphens, at most 63) or nothing");
        options.cloud.gateway = parser.value(cl.gateway);
    }
    options.sync.refuseReports = parser.isSet(cl.refuseReports);
    if (parser.isSet(cl.maxBlobSize)) {
        const auto value = number(parser.value(cl.maxBlobSize), 1, MaxBlobSize);
        if (!value)
            return QStringLiteral("--max-blob-size takes a number of bytes from 1 to %1")
                .arg(MaxBlobSize);
        options.sync.maxBlobBytes = *value;
    }
    if (parser.isSet(cl.maxConnections)) {
        const auto value = number(parser.value(cl.maxConnections), 1, MaxConnections);
        if (!value)
            return QStringLiteral("--max-connections takes a number from 1 to %1")
                .arg(MaxConnections);
        options.connections.maxConnections = int(*value);
    }
    for (const auto &[option, target] :
         {std::pair {&cl.helloTimeout, &options.connections.helloDeadline},
          std::pair {&cl.headTimeout, &options.connections.headDeadline},
          std::pair {&cl.requestTimeout, &options.connections.deadline}}) {
        if (const auto wrong = readSeconds(parser, *option, MaxWaitSeconds, *target))
            return *wrong;
    }
    if (parser.isSet(cl.minBodyRate)) {
        const auto value = number(parser.value(cl.minBodyRate), 1, MaxBlobSize);
        if (!value)
            return QStringLiteral("--min-body-rate takes a number of bytes from 1 to %1")
                .arg(MaxBlobSize);
        options.connections.minBodyRate = *value;
    }
    return std::nullopt;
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
    const CommandLineOptions cl = commandLineOptions(options);
    parser.addOptions({cl.help, cl.data, cl.port, cl.tokenLifetime, cl.codeLifetime,
                       cl.deviceTokenLifetime, cl.clockOffset, cl.scopes, cl.gateway,
                       cl.refuseReports, cl.maxBlobSize, cl.maxConnections, cl.helloTimeout,
                       cl.headTimeout, cl.requestTimeout, cl.minBodyRate});

    const auto fail = [&](const QString &text) {
        return pestd::unexpected(
            OptionsExit {QStringLiteral("localcloud: %1\nTry 'localcloud --help'.").arg(text), 2});
    };
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(cl.help))
        return pestd::unexpected(OptionsExit {parser.helpText(), 0});
    QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty() && positional.front() == QLatin1String(CodeCommand)) {
        options.command = Options::Command::PrintCode;
        positional.removeFirst();
    }
    if (!positional.isEmpty())
        return fail(QStringLiteral("unexpected argument %1").arg(positional.front()));

    if (const std::optional<QString> wrong = readOptionValues(parser, cl, options))
        return fail(*wrong);
    return options;
}

} // namespace localcloud
