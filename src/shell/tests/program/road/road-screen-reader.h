#pragma once

// What a screen reader reads of the program: a session bus of the test's, as a desktop has
// one, with the accessibility bus that the desktop's launcher starts and registers on it, and
// the tree of objects and the focus events that the program tells on that bus (AT-SPI). The
// reader asks for the focus events as a screen reader does, through the registry, since the
// program sends only the events that someone listens to.

#include "testsupport/helper-process.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <optional>

namespace windowtest {

// An object of the tree: the bus name of its program and its path there.
struct AtSpiObject
{
    QString service;
    QString path;
    bool isNull() const { return service.isEmpty() || path.isEmpty(); }
};

// What a screen reader says of an object.
struct AtSpiTold
{
    AtSpiObject object;
    QString role;
    QString name;
    QString description;
    QStringList states;
    bool has(const char *state) const { return states.contains(QLatin1String(state)); }
    QString line() const
    {
        QString text = role + QStringLiteral(" \"") + name + u'"';
        if (!description.isEmpty())
            text += QStringLiteral(" (") + description + u')';
        if (!states.isEmpty())
            text += QStringLiteral(" [") + states.join(u' ') + u']';
        return text;
    }
};

class ScreenReaderBus : public QObject
{
    Q_OBJECT

public:
    // `runtime` is the folder where the launcher puts its bus's socket, the desktop's
    // runtime folder.
    explicit ScreenReaderBus(const QString &runtime)
    {
        // A desktop's session bus that starts no service of its own: neither a secret
        // service (tools/run then keeps its account in a keyring of its own, on a private
        // bus) nor a second accessibility bus.
        QDir().mkpath(runtime);
        const QString config = runtime + QStringLiteral("/session.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)
            || file.write("<!DOCTYPE busconfig PUBLIC"
                          " \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig>\n"
                          "  <type>session</type>\n"
                          "  <listen>unix:tmpdir=/tmp</listen>\n"
                          "  <auth>EXTERNAL</auth>\n"
                          "  <policy context=\"default\">\n"
                          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                          "    <allow eavesdrop=\"true\"/>\n"
                          "    <allow own=\"*\"/>\n"
                          "  </policy>\n"
                          "</busconfig>\n")
                < 0)
            return;
        file.close();
        qztest::tieToTest(m_session);
        m_session.start(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                         QStringLiteral("--print-address=1")});
        if (!m_session.waitForStarted(10000))
            return;
        while (!m_session.canReadLine() && m_session.waitForReadyRead(10000)) { }
        m_sessionAddress = QString::fromUtf8(m_session.readLine()).trimmed();
        if (m_sessionAddress.isEmpty())
            return;
        // Without a display, so that only the session bus tells where the accessibility bus
        // is (the launcher also writes it on the X server's root window otherwise).
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionAddress);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.remove(QStringLiteral("DISPLAY"));
        m_launcher.setProcessEnvironment(environment);
        qztest::tieToTest(m_launcher);
        m_launcher.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                         {QStringLiteral("--launch-immediately")});
        if (!m_launcher.waitForStarted(10000))
            return;
        QDBusConnection session
            = QDBusConnection::connectToBus(m_sessionAddress, QStringLiteral("readerSession"));
        const QDeadlineTimer deadline(60000);
        while (m_a11yAddress.isEmpty() && !deadline.hasExpired()) {
            const QDBusReply<QString> address = session.call(QDBusMessage::createMethodCall(
                QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
            if (address.isValid())
                m_a11yAddress = address.value();
            else
                QTest::qWait(100);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("readerSession"));
        if (m_a11yAddress.isEmpty())
            return;
        m_bus = QDBusConnection::connectToBus(m_a11yAddress, QStringLiteral("reader"));
        if (!m_bus.isConnected())
            return;
        m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                      QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
        for (const char *event : {"object:state-changed:focused", "focus:"}) {
            m_bus.call(QDBusMessage::createMethodCall(registry(),
                                                      QStringLiteral("/org/a11y/atspi/registry"),
                                                      registry(), QStringLiteral("RegisterEvent"))
                       << QString::fromLatin1(event) << QStringList() << QString());
        }
        m_ready = true;
    }

    ~ScreenReaderBus() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
        for (QProcess *process : {&m_launcher, &m_session}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    bool isReady() const { return m_ready; }
    QString sessionAddress() const { return m_sessionAddress; }
    QString accessibilityAddress() const { return m_a11yAddress; }

    // The applications that joined the tree, as the registry's desktop lists them.
    QList<AtSpiObject> applications()
    {
        return children({registry(), QStringLiteral("/org/a11y/atspi/accessible/root")});
    }
    // The first application that joined within the time; a null object otherwise.
    AtSpiObject waitForApplication(int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        do {
            const QList<AtSpiObject> found = applications();
            if (!found.isEmpty())
                return found.constFirst();
            QTest::qWait(100);
        } while (!deadline.hasExpired());
        return {};
    }

    QList<AtSpiObject> children(const AtSpiObject &object)
    {
        QList<AtSpiObject> list;
        const QDBusMessage reply = call(object, QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return list;
        const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            AtSpiObject child;
            QDBusObjectPath path;
            argument.beginStructure();
            argument >> child.service >> path;
            argument.endStructure();
            child.path = path.path();
            list.append(child);
        }
        argument.endArray();
        return list;
    }

    AtSpiTold told(const AtSpiObject &object)
    {
        AtSpiTold told;
        told.object = object;
        told.role = firstString(call(object, QStringLiteral("GetRoleName")));
        told.name = property(object, QStringLiteral("Name"));
        told.description = property(object, QStringLiteral("Description"));
        const QDBusMessage state = call(object, QStringLiteral("GetState"));
        if (state.type() == QDBusMessage::ReplyMessage && !state.arguments().isEmpty()) {
            QList<uint> words;
            const QDBusArgument argument = state.arguments().constFirst().value<QDBusArgument>();
            argument >> words;
            static const char *const shown[] = {"checked",    "enabled",  "focusable", "focused",
                                                "selectable", "selected", "showing",   "editable"};
            static const int bits[] = {4, 8, 11, 12, 22, 23, 25, 7};
            for (int i = 0; i < int(std::size(bits)); ++i) {
                const int bit = bits[i];
                if (words.size() > bit / 32 && (words.at(bit / 32) >> (bit % 32)) & 1u)
                    told.states.append(QLatin1String(shown[i]));
            }
        }
        return told;
    }

    // The tree below the object, one line an object, indented by its depth: only what shows,
    // as a screen reader's review of the window reads it.
    QString dump(const AtSpiObject &object, int depth = 0)
    {
        if (depth > 40)
            return QString();
        const AtSpiTold here = told(object);
        if (depth > 0 && !here.has("showing"))
            return QString();
        QString text = QString(depth * 2, u' ') + here.line() + u'\n';
        for (const AtSpiObject &child : children(object))
            text += dump(child, depth + 1);
        return text;
    }

    // The objects found below the object whose role and name are those.
    QList<AtSpiObject> find(const AtSpiObject &object, const QString &role, const QString &name,
                            int depth = 0)
    {
        QList<AtSpiObject> found;
        if (depth > 40)
            return found;
        const AtSpiTold here = told(object);
        if (here.role == role && here.name == name)
            found.append(object);
        for (const AtSpiObject &child : children(object))
            found += find(child, role, name, depth + 1);
        return found;
    }

    // What the focus moved to since the last call, in order.
    QList<AtSpiTold> takeFocusMoves()
    {
        QList<AtSpiTold> moves;
        moves.swap(m_focusMoves);
        return moves;
    }
    // The moves of the focus that a key brought, once one came and no other followed within
    // `quietMs`; empty after the time.
    QList<AtSpiTold> focusMovesWithin(int timeoutMs, int quietMs = 1500)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (m_focusMoves.isEmpty() && !deadline.hasExpired())
            QTest::qWait(50);
        qsizetype seen = -1;
        while (seen != m_focusMoves.size()) {
            seen = m_focusMoves.size();
            QTest::qWait(quietMs);
        }
        return takeFocusMoves();
    }

private Q_SLOTS:
    void stateChanged(const QDBusMessage &message)
    {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 2 || arguments.at(0).toString() != QStringLiteral("focused")
            || arguments.at(1).toInt() != 1)
            return;
        m_focusMoves.append(told({message.service(), message.path()}));
    }

private:
    static QString registry() { return QStringLiteral("org.a11y.atspi.Registry"); }

    QDBusMessage call(const AtSpiObject &object, const QString &method)
    {
        return m_bus.call(
            QDBusMessage::createMethodCall(object.service, object.path,
                                           QStringLiteral("org.a11y.atspi.Accessible"), method),
            QDBus::Block, 5000);
    }
    QString property(const AtSpiObject &object, const QString &name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            object.service, object.path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << QStringLiteral("org.a11y.atspi.Accessible") << name;
        const QDBusMessage reply = m_bus.call(get, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QString();
        return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
    }
    static QString firstString(const QDBusMessage &reply)
    {
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            ? reply.arguments().constFirst().toString()
            : QString();
    }

    QProcess m_session;
    QProcess m_launcher;
    QString m_sessionAddress;
    QString m_a11yAddress;
    QDBusConnection m_bus {QString()};
    bool m_ready = false;
    QList<AtSpiTold> m_focusMoves;
};

} // namespace windowtest
