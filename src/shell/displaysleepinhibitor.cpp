/*
 * Turns the latest request into at most one inhibition held at the screen-saver service.
 * setInhibited records the wish, connectBus provides the connection, and apply compares the wish
 * with the cookie and sends the call that closes the gap. An Inhibit call is answered
 * asynchronously; until then m_pending keeps apply from sending anything, and the reply handler
 * runs it again if the wish has changed to a restore.
 */
#include "displaysleepinhibitor.h"

#include "log-categories.h"

#include "shared/log.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

void logOutcome(bool succeeded, bool inhibit)
{
    LOG_WARNING(lcPeApp, "{} to {} display sleep", succeeded ? "Succeeded" : "Failed",
                inhibit ? "inhibit" : "restore");
}

} // namespace

DisplaySleepInhibitor::DisplaySleepInhibitor() = default;

DisplaySleepInhibitor::DisplaySleepInhibitor(const QDBusConnection &connection)
    : m_connection(connection)
{ }

DisplaySleepInhibitor::~DisplaySleepInhibitor()
{
    // The service drops a client's inhibitions when it leaves the bus, but the bus connection
    // outlives this object.
    if (m_cookie && m_connection && m_connection->isConnected()) {
        m_connection->send(
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"))
            << *m_cookie);
    }
}

bool DisplaySleepInhibitor::connectBus()
{
    if (!m_connection) {
        // Without an address libdbus would start a bus of its own for the X display.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            LOG_INFO(lcPeApp, "No session bus: display sleep is left to the system");
            return false;
        }
        m_connection = QDBusConnection::sessionBus();
    }
    // A connection once obtained is kept, so later requests test this same one.
    return m_connection->isConnected();
}

void DisplaySleepInhibitor::setInhibited(bool inhibit, const QString &why)
{
    m_wanted = inhibit;
    m_why = why;
    if (!connectBus()) {
        logOutcome(false, inhibit);
        return;
    }
    apply();
}

void DisplaySleepInhibitor::apply()
{
    // An inhibit followed by a restore before the answer stops here with m_wanted false. The
    // answer then stores the cookie and emits true, and the second apply sends UnInhibit and emits
    // false.
    if (m_pending)
        return;
    if (!m_wanted) {
        if (m_cookie) {
            // UnInhibit answers nothing worth waiting for.
            m_connection->send(QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                              QStringLiteral("UnInhibit"))
                               << *m_cookie);
            m_cookie.reset();
            Q_EMIT stateChanged(false);
        }
        // Also reached when nothing was held: that counts as success, without a signal.
        logOutcome(true, false);
        return;
    }
    // Already held: no second call goes out, so a changed reason does not reach the service.
    if (m_cookie) {
        logOutcome(true, true);
        return;
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName() << m_why;
    m_pending = true;
    // As child and receiver context, this object ends the watcher and its handler with itself.
    auto *watcher = new QDBusPendingCallWatcher(m_connection->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                // Cleared before the apply below, which would otherwise return at once.
                m_pending = false;
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    LOG_INFO(lcPeApp, "Screen saver service: {}", reply.error().name());
                    logOutcome(false, true);
                    // Nothing is held: a later request may find the service.
                    m_wanted = false;
                    Q_EMIT stateChanged(false);
                    return;
                }
                m_cookie = reply.value();
                logOutcome(true, true);
                Q_EMIT stateChanged(true);
                // A restore asked for while waiting.
                if (!m_wanted)
                    apply();
            });
}
