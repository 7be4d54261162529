// qz_tablet: the tablet's stand-in for screen share.
//   qz_tablet --cloud https://127.0.0.1:PORT --ca FILE --code CODE [--device-id ID]
//             [--picture FILE.png] [--ping-interval MS]
// Each start pairs as a device of its own, unless --device-id names one (which pairs once: a
// second pairing under the same id is refused until the account's page removes the first).
// Status lines go to standard output; control commands come one a line on standard input
// ("change", "rotate 90", "cursor 100 200", "stop-pings", "ping", "shutdown", "close",
// "quit").
// A pairing that fails ends it with status 1.

#include "standin.h"

#include <webrtc/webrtc.h>

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QSslCertificate>

#include <cstdio>
#include <memory>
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
    const QCommandLineOption deviceId(
        "device-id", "The tablet's device id (a new one each start when not given).", "id");
    const QCommandLineOption picture("picture", "The picture to share.", "file");
    const QCommandLineOption pings("ping-interval", "Milliseconds between pings.", "ms", "5000");
    parser.addOptions({cloud, ca, code, deviceId, picture, pings});
    parser.process(app);
    if (!parser.isSet(cloud) || !parser.isSet(code)) {
        std::fputs("qz_tablet: --cloud and --code are required\n", stderr);
        return 2;
    }

    tablet::StandInOptions options;
    options.cloud = QUrl(parser.value(cloud));
    options.code = parser.value(code);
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
            input.setEnabled(false);
            QCoreApplication::quit();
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
