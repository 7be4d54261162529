// qz_tablet: the tablet's stand-in for screen share.
//   qz_tablet --cloud https://127.0.0.1:PORT --ca FILE [--code CODE | --code-file FILE]
//             [--device-id ID] [--picture FILE.png] [--ping-interval MS]
// The one-time code comes from --code, from the first line of --code-file, or, with neither,
// from the first line of standard input: an argument is readable by every local user while
// the program runs, and the code pairs whoever sends it first.
// Each start pairs as a device of its own, unless --device-id names one (which pairs once: a
// second pairing under the same id is refused until the account's page removes the first).
// Status lines go to standard output; control commands come one a line on standard input
// ("change", "rotate 90", "cursor 100 200", "stop-pings", "ping", "shutdown", "close",
// "quit"). The end of standard input ends the commands, not the stand-in, so that it can run
// with its input closed.
// A pairing that fails ends it with status 1; a code that cannot be read, with status 2.

#include "pairing-code.h"
#include "standin.h"

#include <webrtc/webrtc.h>

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QSslCertificate>

#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption cloud("cloud", "The local cloud's address.", "url");
    const QCommandLineOption ca("ca", "The local cloud's certificate authority.", "file");
    const QCommandLineOption code("code", "A one-time code of the account.", "code");
    const QCommandLineOption codeFile("code-file", "A file whose first line is the one-time code.",
                                      "file");
    const QCommandLineOption deviceId(
        "device-id", "The tablet's device id (a new one each start when not given).", "id");
    const QCommandLineOption picture("picture", "The picture to share.", "file");
    const QCommandLineOption pings("ping-interval", "Milliseconds between pings.", "ms", "5000");
    parser.addOptions({cloud, ca, code, codeFile, deviceId, picture, pings});
    parser.process(app);
    if (!parser.isSet(cloud)) {
        std::fputs("qz_tablet: --cloud is required\n", stderr);
        return 2;
    }
    if (parser.isSet(code) && parser.isSet(codeFile)) {
        std::fputs("qz_tablet: give --code or --code-file, not both\n", stderr);
        return 2;
    }

    tablet::StandInOptions options;
    options.cloud = QUrl(parser.value(cloud));
    if (parser.isSet(code)) {
        options.code = parser.value(code);
    } else {
        const std::optional<QString> read = parser.isSet(codeFile)
            ? tablet::readCodeFile(parser.value(codeFile))
            : tablet::readCodeLine(STDIN_FILENO);
        if (!read) {
            std::fputs(parser.isSet(codeFile)
                           ? "qz_tablet: no pairing code in the --code-file\n"
                           : "qz_tablet: no pairing code on standard input (give it as its "
                             "first line, or use --code-file)\n",
                       stderr);
            return 2;
        }
        options.code = *read;
    }
    if (parser.isSet(deviceId))
        options.deviceId = parser.value(deviceId);
    options.pingIntervalMs = parser.value(pings).toInt();
    options.ssl = QSslConfiguration::defaultConfiguration();
    if (parser.isSet(ca)) {
        auto authorities = options.ssl.caCertificates();
        authorities += QSslCertificate::fromPath(parser.value(ca));
        options.ssl.setCaCertificates(authorities);
    }
    if (parser.isSet(picture) && !options.picture.load(parser.value(picture))) {
        std::fputs("qz_tablet: cannot read the picture\n", stderr);
        return 2;
    }

    auto standIn = std::make_unique<tablet::StandIn>(options);
    QObject::connect(standIn.get(), &tablet::StandIn::status, [](const QString &line) {
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    });
    // Unpaired it can share nothing: a script that started it learns so from the status.
    QObject::connect(
        standIn.get(), &tablet::StandIn::pairingFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (got <= 0) {
            // No more commands; what the tablet shares goes on until it is ended.
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, got);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (line == u"quit") {
                QCoreApplication::quit();
                return;
            }
            if (!standIn->command(line))
                std::printf("unknown command\n");
            std::fflush(stdout);
        }
    });
    standIn->start();
    const int exitCode = app.exec();
    standIn.reset();
    // GStreamer's threads may still hold the last of what the share's peer connection made,
    // and would free it while the process ends.
    WebRtc::cleanup(std::chrono::seconds(10));
    return exitCode;
}
