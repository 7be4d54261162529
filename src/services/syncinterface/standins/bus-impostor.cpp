// A stand-in for someone else on the synchroniser's bus, for the D-Bus client's tests: run
// as another user, it owns the synchroniser's name (with --own), emits signals that look like
// the synchroniser's, and listens to what the bus lets it hear. It reads one command a line
// on its standard input and answers each with "impostor: did <command>":
//   emit <destination|-> <signal>  one of the synchroniser's signals with made-up arguments,
//                                  to one connection or to the whole bus
//   probe <destination|->          the probe signal no.corvantine.test.Impostor.probe
//   listen                         prints "impostor: heard <member>" for every signal of the
//                                  synchroniser's interface and for the probe
//   call <method>                  one of the synchroniser's calls, without arguments where
//                                  it takes some a made-up value

#include "syncinterface/synchronizer-dbus-types.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

namespace {

const QString kProbeInterface = QStringLiteral("no.corvantine.test.Impostor");
const QString kForgedId = QStringLiteral("0a7c1d8e-7e52-4d3a-9a7e-7f3c8a0b1c2d");

void say(const QString &line)
{
    std::fprintf(stdout, "impostor: %s\n", qPrintable(line));
    std::fflush(stdout);
}

// What a forged signal says: a document of the library finished with its files deleted, a
// status of a run that never was, and the rest.
QVariantList forgedArguments(const QString &member)
{
    const entry::Id id(kForgedId);
    const entry::file::Paths paths {
        entry::file::Path((kForgedId + QStringLiteral(".content")).toUtf8())};
    if (member == u"documentFinished")
        return {QVariant::fromValue(id), QVariant::fromValue(entry::file::Paths {}),
                QVariant::fromValue(paths)};
    if (member == u"documentProgress")
        return {QVariant::fromValue(id), QVariant::fromValue(0.5),
                QVariant::fromValue(qzsync::ProgressType::Download)};
    if (member == u"entryFailed")
        return {QVariant::fromValue(id)};
    if (member == u"pathsDeleted")
        return {QVariant::fromValue(paths)};
    if (member == u"syncProgressChanged") {
        qzsync::ProgressStats stats;
        stats.batchCount = 3;
        stats.batchIndex = 8;
        return {QVariant::fromValue(stats)};
    }
    if (member == u"syncStatusChanged")
        return {QVariant::fromValue(qzsync::Status::Success), QVariant::fromValue(QString())};
    return {};
}

QDBusMessage signalTo(const QString &destination, const QString &interface, const QString &member)
{
    if (destination == u"-")
        return QDBusMessage::createSignal(QString::fromLatin1(kSynchronizerPath), interface,
                                          member);
    return QDBusMessage::createTargetedSignal(destination, QString::fromLatin1(kSynchronizerPath),
                                              interface, member);
}

class Impostor : public QObject
{
    Q_OBJECT

public:
    explicit Impostor(QDBusConnection bus) : m_bus(std::move(bus)) { }

    void run(const QStringList &words)
    {
        const QString command = words.value(0);
        if (command == u"emit" && words.size() == 3) {
            QDBusMessage message
                = signalTo(words[1], QString::fromLatin1(kSynchronizerInterface), words[2]);
            message.setArguments(forgedArguments(words[2]));
            m_bus.send(message);
        } else if (command == u"probe" && words.size() == 2) {
            m_bus.send(signalTo(words[1], kProbeInterface, QStringLiteral("probe")));
        } else if (command == u"listen") {
            m_bus.connect({}, {}, QString::fromLatin1(kSynchronizerInterface), {}, this,
                          SLOT(heard(QDBusMessage)));
            m_bus.connect({}, {}, kProbeInterface, {}, this, SLOT(heard(QDBusMessage)));
        } else if (command == u"call" && words.size() == 2) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QString::fromLatin1(kSynchronizerService), QString::fromLatin1(kSynchronizerPath),
                QString::fromLatin1(kSynchronizerInterface), words[1]);
            if (words[1] == u"networkAvailabilityChanged")
                call << true;
            call.setAutoStartService(false);
            m_bus.send(call);
        } else {
            say(QStringLiteral("unknown %1").arg(words.join(u' ')));
            return;
        }
        say(QStringLiteral("did %1").arg(words.join(u' ')));
    }

public Q_SLOTS:
    void heard(const QDBusMessage &message) { say(QStringLiteral("heard ") + message.member()); }

private:
    QDBusConnection m_bus;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    registerSynchronizerDbusTypes();
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        say(QStringLiteral("no bus"));
        return 1;
    }
    if (application.arguments().contains(QStringLiteral("--own"))
        && !bus.registerService(QString::fromLatin1(kSynchronizerService))) {
        say(QStringLiteral("cannot own the name"));
        return 1;
    }
    Impostor impostor(bus);
    // Read straight from the descriptor: the notifier does not know of a buffered stream's
    // lines, and several commands may come in one write.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &impostor, [&] {
        char chunk[4096];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(chunk, count);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            impostor.run(line.split(u' ', Qt::SkipEmptyParts));
        }
    });
    say(QStringLiteral("ready ") + bus.baseService());
    return QCoreApplication::exec();
}

#include "bus-impostor.moc"
