/*
 * Keeps one web socket open to the notification gateway and turns the text messages arriving on it
 * into Qt signals. Changes of network, token or socket state lead to checkIfShouldConnect, which
 * closes the socket or starts the reconnect timer; that timer's timeout runs tryConnect and then
 * openNotificationSocket. Once connected, the ping and pong timers watch for a peer that has gone
 * silent. Handlers that give up on a connection only close it: the state change that follows leads
 * back to the check. The reconnect timer's interval also holds the back-off, lengthened by errors
 * and put back by a connection.
 */
#include "notifications/notifications.h"

#include "notifications-log.h"

#include "cloudcalls/endpoints.h"
#include "http/cloud-addresses.h"
#include "http/manager.h"
#include "http/user-agent.h"

#include "shared/enum-format.h"

#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QUrl>

#include <algorithm>

using notifications::detail::lcNotifications;
using pefm::libs::user::AuthTokenResult;

namespace {

// Milliseconds up to which errors may grow the reconnect interval. A configured interval at or
// above it is left alone, not cut down to it.
constexpr std::int64_t kMaxReconnectInterval = 30000;

} // namespace

// The manager is only pointed to and must outlive this object; the provider is owned.
Notifications::Notifications(NotificationsConfig config, http::Manager *manager,
                             std::unique_ptr<pefm::libs::user::IAuthProvider> authProvider)
    : m_config(std::move(config)), m_manager(manager), m_authProvider(std::move(authProvider))
{
    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setInterval(std::chrono::milliseconds(m_config.reconnectInterval));
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(std::chrono::milliseconds(m_config.connectTimeout));
    m_pongTimer.setSingleShot(true);
    m_pongTimer.setInterval(std::chrono::milliseconds(m_config.pongTimeout));
    // The one repeating timer of the four: it goes on pinging until it is stopped.
    m_pingTimer.setInterval(std::chrono::milliseconds(m_config.pingInterval));

    connect(m_manager, &http::Manager::networkAvailableChanged, this,
            &Notifications::checkIfShouldConnect);
    // Queued because a provider may announce its new token from inside refreshAuthToken, which
    // checkIfShouldConnect calls before it updates m_refreshedForMissingName. A direct call would
    // enter the check again with the old flag and ask for yet another token.
    connect(m_authProvider.get(), &pefm::libs::user::IAuthProvider::authTokenChanged, this,
            &Notifications::checkIfShouldConnect, Qt::QueuedConnection);
    connect(&m_reconnectTimer, &QTimer::timeout, this,
            &Notifications::notificationsAvailableChanged, Qt::QueuedConnection);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &Notifications::tryConnect,
            Qt::QueuedConnection);
    connect(&m_connectTimer, &QTimer::timeout, this, &Notifications::closeSocket,
            Qt::QueuedConnection);
    connect(&m_pongTimer, &QTimer::timeout, this, &Notifications::onPongTimeout);
    connect(&m_pingTimer, &QTimer::timeout, this, &Notifications::sendPing);

    // The first check waits for the event loop, so the code that made this object can still
    // connect to its signals and finish its setup before anything happens.
    QTimer::singleShot(0, this, &Notifications::checkIfShouldConnect);
}

// Made for the first connection: a socket sets up TLS when it is made, which loads Qt's TLS
// back-end and OpenSSL's certificates, ahead of the first frame of a start that is not signed
// in and never connects.
QWebSocket &Notifications::socket()
{
    // Later connections reopen this same object, so its handlers are connected only once.
    if (m_socket)
        return *m_socket;
    m_socket = std::make_unique<QWebSocket>(QString(), QWebSocketProtocol::Version13, nullptr);
    // The peer is verified against the same authorities as the request layer's.
    if (const QList<QSslCertificate> authorities = http::configuredCaCertificates();
        !authorities.isEmpty()) {
        // Starts from the default configuration, so that only the list of authorities differs from
        // it.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(authorities);
        m_socket->setSslConfiguration(ssl);
    }
    // Queued: the handlers close or reopen the socket, which they must not do inside its own
    // signal emission.
    QWebSocket *made = m_socket.get();
    connect(made, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &Notifications::onNotificationSocketError, Qt::QueuedConnection);
    connect(made, &QWebSocket::textMessageReceived, this, &Notifications::onNotificationReceived,
            Qt::QueuedConnection);
    connect(made, &QWebSocket::stateChanged, this, &Notifications::onStateChanged,
            Qt::QueuedConnection);
    // Delivered directly, unlike the others: the handler only logs and stops a timer, and does not
    // touch the socket.
    connect(made, &QWebSocket::pong, this,
            [this](quint64 elapsedTime, const QByteArray &) { onPong(elapsedTime); });
    return *made;
}

// A socket not made yet counts as unconnected, which lets the first attempt pass the same tests as
// a later one.
QAbstractSocket::SocketState Notifications::socketState() const
{
    return m_socket ? m_socket->state() : QAbstractSocket::UnconnectedState;
}

// Signals are cut before any member goes, because a socket that is destroyed while open can still
// report state changes, and the handlers would then run on a half-destroyed object. The provider
// is released here, while the other members still exist.
Notifications::~Notifications()
{
    if (m_socket)
        m_socket->disconnect();
    m_reconnectTimer.disconnect();
    disconnect();
    m_authProvider.reset();
}

bool Notifications::notificationsAvailable() const
{
    return m_socket && m_socket->isValid();
}

// Waiting for the next attempt counts as connecting too, so the pause between two failed attempts
// does not look like being offline. It is false when no attempt is planned, as without a network
// or a gateway name.
bool Notifications::notificationsConnecting() const
{
    if (notificationsAvailable())
        return false;
    const QAbstractSocket::SocketState state = socketState();
    return m_reconnectTimer.isActive() || state == QAbstractSocket::HostLookupState
        || state == QAbstractSocket::ConnectingState;
}

// The full length of the current back-off step, not the time left until the next attempt.
std::chrono::milliseconds Notifications::reconnectInterval() const
{
    return m_reconnectTimer.intervalAsDuration();
}

// Emits only on a real change, so a series of failed attempts gives one signal.
void Notifications::setHasError(bool hasError)
{
    if (m_hasError == hasError)
        return;
    m_hasError = hasError;
    Q_EMIT hasErrorChanged();
}

// Gives the host alone; tryConnect reads the port from the same address itself. A name that yields
// no address becomes an empty host, which openNotificationSocket refuses.
QString Notifications::vasselinToGateWay(const QString &name)
{
    const std::optional<http::CloudAddress> address = http::gatewayAddress(name);
    return address ? address->host : QString();
}

// Also the way to force a reconnect: the closed socket reports its new state, and onStateChanged
// then runs the check that starts the reconnect timer.
void Notifications::closeSocket()
{
    if (m_socket)
        m_socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
}

// Decides from the present state alone and not from what triggered it, so it may be called at any
// time and more than once in a row.
void Notifications::checkIfShouldConnect()
{
    const AuthTokenResult token = m_authProvider->authToken();
    const QString name = m_authProvider->vasselin();
    const bool online = m_manager->networkAvailable();
    // A missing token is asked for at every check. A token without a gateway name is renewed
    // once, in case a fresher one names it: asking at every check would loop, since each new
    // token leads to another check, fetching tokens without end for an account that has no
    // gateway at all.
    const bool nameMissing = token && name.isEmpty();
    if (online && (!token || (nameMissing && !m_refreshedForMissingName)))
        m_authProvider->refreshAuthToken();
    // Left alone while offline, since no token was asked for then. A check that finds a name
    // clears the flag, so an account that loses its name later gets one renewal again.
    if (online)
        m_refreshedForMissingName = nameMissing;
    if (!online || !token || name.isEmpty()) {
        LOG_DEBUG(lcNotifications,
                  "Can not connect, is online '{}', has authtoken '{}', vasselin: {:?}", online,
                  token, name.toStdString());
        // The state change from this close brings another check, which ends in this same branch
        // and finds nothing left to close.
        closeSocket();
        m_reconnectTimer.stop();
        // Once it can connect again, the first attempt comes soon.
        m_reconnectTimer.setInterval(std::chrono::milliseconds(m_config.reconnectInterval));
        Q_EMIT notificationsAvailableChanged();
        return;
    }

    LOG_DEBUG(lcNotifications, "Something changed, checking if we need to connect");
    const QAbstractSocket::SocketState state = socketState();
    switch (state) {
    case QAbstractSocket::UnconnectedState:
        LOG_DEBUG(lcNotifications, "Notifications socket is not connected: {:s}", state);
        break;
    // A closing socket cannot be opened yet but will be free soon, so the timer is started for it
    // as for an unconnected one. If it is still closing when the timer fires, tryConnect gives up
    // and the later change to unconnected starts a new wait.
    case QAbstractSocket::ClosingState:
        LOG_WARNING(lcNotifications, "Notifications socket is not OK: {:s}", state);
        break;
    // Connected or on its way there: a second attempt would disturb the running one.
    default:
        LOG_INFO(lcNotifications, "Notifications socket is OK: {:s}", state);
        return;
    }
    // Several signals can lead here during one wait. Starting a running timer again would push the
    // attempt back each time.
    if (!m_reconnectTimer.isActive()) {
        LOG_DEBUG(lcNotifications, "Restarting notification timer");
        // With the interval that the back-off reached: every failed attempt ends in this
        // check, so going back to the base interval here would undo the back-off at once and
        // retry about once a second for as long as the service is away. A connection puts
        // it back.
        m_reconnectTimer.start();
        Q_EMIT notificationsAvailableChanged();
    }
}

// Runs when the reconnect timer has fired. The call is queued, so the socket, token and name are
// all looked at afresh.
void Notifications::tryConnect()
{
    LOG_DEBUG(lcNotifications, "tryConnect");
    if (socketState() != QAbstractSocket::UnconnectedState) {
        LOG_DEBUG(lcNotifications, "socket already connected");
        Q_EMIT notificationsAvailableChanged();
        return;
    }
    // A check that ran between the timeout and this queued call may have started the timer again,
    // which would bring a second attempt.
    m_reconnectTimer.stop();
    const AuthTokenResult token = m_authProvider->authToken();
    const QString name = m_authProvider->vasselin();
    // Nothing is scheduled here: the provider's change signal leads back to checkIfShouldConnect.
    if (!token || name.isEmpty()) {
        m_authProvider->refreshAuthToken();
        return;
    }
    // The stand-in on this machine listens on a port of its own.
    const std::optional<http::CloudAddress> address = http::gatewayAddress(name);
    const int port = address && address->port >= 0 ? address->port : m_config.port;
    openNotificationSocket(vasselinToGateWay(name), port, token.unwrap_as().value);
}

// True means only that opening has begun; success or failure arrives later through onStateChanged
// and onNotificationSocketError. After a false no state changes, so no retry follows by itself:
// the next one needs a new check, as when the network or the token changes.
bool Notifications::openNotificationSocket(const QString &host, int port, const QByteArray &token)
{
    LOG_DEBUG(lcNotifications, "opening connection to {}", host);
    if (!m_manager->networkAvailable()) {
        LOG_DEBUG(lcNotifications, "Waiting for network connection");
        return false;
    }
    if (notificationsAvailable()) {
        LOG_WARNING(lcNotifications, "notification socket already connected");
        return false;
    }
    // Stops before the request is built, so the token is not sent anywhere for a name that gives
    // no host.
    if (host.isEmpty()) {
        LOG_WARNING(lcNotifications, "Failed to acquire notifications server");
        return false;
    }
    QUrl url;
    url.setScheme(m_config.scheme);
    url.setHost(host);
    url.setPort(port);
    url.setPath(QString::fromStdString(cloudcalls::path(cloudcalls::notifications)));
    LOG_DEBUG(lcNotifications, "Opening notification service URL: {}", url.toString());
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArray::fromStdString(http::defaultUserAgent()));
    // The first call here makes the socket, after all the reasons to give up have been ruled out.
    socket().open(request);
    return true;
}

// The delivery is queued, so the given state can be older than the one the socket has now;
// checkIfShouldConnect therefore asks the socket again.
void Notifications::onStateChanged(QAbstractSocket::SocketState state)
{
    LOG_DEBUG(lcNotifications, "Notification socket state changed: {:s}", state);
    Q_EMIT notificationsAvailableChanged();
    switch (state) {
    case QAbstractSocket::ConnectingState:
        // Limits how long an attempt may hang: on timeout closeSocket ends it, and the usual retry
        // follows.
        m_connectTimer.start();
        return;
    case QAbstractSocket::ConnectedState:
        LOG_INFO(lcNotifications, "Connected to notifications server");
        // The next loss of this connection starts again from the short interval.
        m_reconnectTimer.setInterval(std::chrono::milliseconds(m_config.reconnectInterval));
        m_connectTimer.stop();
        m_pingTimer.start();
        Q_EMIT connected();
        setHasError(false);
        return;
    default:
        checkIfShouldConnect();
        return;
    }
}

// Works on the error's text. The match is a case-sensitive search for a part: "status 403" counts,
// "unauthorized" does not.
bool Notifications::isAuthorisationProblem(const QString &errorText)
{
    static constexpr QLatin1StringView kMarkers[] = {
        QLatin1StringView("401"),
        QLatin1StringView("403"),
        QLatin1StringView("Unauthorized"),
        QLatin1StringView("invalid token"),
        QLatin1StringView("user or device is blocklisted"),
        QLatin1StringView("Unsupported WWW-Authenticate"),
    };
    return std::any_of(
        std::begin(kMarkers), std::end(kMarkers),
        [&errorText](QLatin1StringView marker) { return errorText.contains(marker); });
}

// Handles one failed attempt or broken connection: renews the token or raises the error flag,
// closes what is still open, and lengthens the wait before the next attempt.
void Notifications::onNotificationSocketError(QAbstractSocket::SocketError error)
{
    const QString text = socket().errorString();
    const bool authorisation = isAuthorisationProblem(text);
    // A refused token is not shown as an error, since a new one may cure it. The interval still
    // grows below, which keeps a token that is refused again and again from causing rapid retries.
    if (authorisation) {
        LOG_DEBUG(lcNotifications, "Fetching new user token: {}", text);
        m_authProvider->refreshAuthToken();
    } else {
        setHasError(true);
        LOG_DEBUG(lcNotifications, "Notification error: {:s} {} {} {}", error, text,
                  int(socket().closeCode()), socket().closeReason());
    }
    if (socket().closeReason().contains(QLatin1StringView("Rsv field is non-zero")))
        m_authProvider->refreshAuthToken();
    if (socket().isValid())
        closeSocket();

    // The random part is added before the growth, so clients that lost the service together drift
    // apart. From 500 with a random 200, the next interval is 700 * 1.5 = 1050; from 29999 the
    // product passes the limit and 30000 is set.
    const std::int64_t interval = m_reconnectTimer.intervalAsDuration().count();
    if (interval < kMaxReconnectInterval) {
        // bounded() needs a positive limit, and its result stays below that limit; a jitter of
        // zero or less adds nothing.
        const std::int64_t random = m_config.reconnectJitter > 0
            ? QRandomGenerator::global()->bounded(qint64(m_config.reconnectJitter))
            : 0;
        const auto grown = static_cast<std::int64_t>(float(interval + random) * 1.5f);
        m_reconnectTimer.setInterval(
            std::chrono::milliseconds(std::min(kMaxReconnectInterval, grown)));
    }
}

// Expects {"message": {"attributes": {...}}}. The attributes name the event, the device that
// caused it and, for some events, a request id.
void Notifications::onNotificationReceived(const QString &text)
{
    LOG_DEBUG(lcNotifications, "Notification received!");
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    const QJsonObject top = document.object();
    const QJsonObject attributes = top.value(QLatin1StringView("message"))
                                       .toObject()
                                       .value(QLatin1StringView("attributes"))
                                       .toObject();
    // Text that is not JSON, a missing level and a level of the wrong type all end as an empty
    // object, so this one test covers them.
    if (attributes.isEmpty()) {
        LOG_WARNING(lcNotifications, "Invalid notification received");
        LOG_WARNING(lcNotifications, "{}", document.toJson(QJsonDocument::Indented));
        return;
    }
    const QString source = attributes.value(QLatin1StringView("sourceDeviceID")).toString();
    LOG_DEBUG(lcNotifications, "Notification originated from \"{}\"", source);
    // What this device caused comes back to it as well, and acting on it would repeat work already
    // done here. An event without a source is let through.
    if (!source.isEmpty() && source == m_config.deviceId) {
        LOG_WARNING(lcNotifications, "Notification originated from ourself!");
        return;
    }
    const QString event = attributes.value(QLatin1StringView("event")).toString();
    if (event == u"SyncComplete") {
        Q_EMIT updateNotificationReceived();
        return;
    }
    QString requestId = attributes.value(QLatin1StringView("ID")).toString();
    // The id may come under either spelling; the upper-case one wins unless it is empty.
    if (requestId.isEmpty())
        requestId = attributes.value(QLatin1StringView("id")).toString();
    if (event == u"PasscodeResetApproved")
        Q_EMIT resetPasscodeApproved(requestId);
    else if (event == u"PasscodeResetDenied")
        Q_EMIT resetPasscodeDenied(requestId);
    else if (event == u"PasscodeReset")
        Q_EMIT resetPasscodeRequested(requestId);
    else if (event == u"IntegrationsUpdated")
        Q_EMIT integrationsUpdated(requestId);
    else if (event == u"SearchIndexUpdated")
        Q_EMIT searchIndexUpdated();
    else if (event == u"ScreenshareRoomCreated" || event == u"ScreenshareMessage")
        Q_EMIT roomNotification(top);
    else
        LOG_WARNING(lcNotifications, "Received an unknown notification from server {}", text);
}

// Each ping starts the pong wait anew, even if the last one is still running. The wait can run out
// only if pongTimeout is shorter than pingInterval.
void Notifications::sendPing()
{
    if (m_socket)
        m_socket->ping(QByteArray());
    m_pongTimer.start();
}

void Notifications::onPong(quint64 elapsedTime)
{
    LOG_DEBUG(lcNotifications, " - socket replied to ping in {}ms", elapsedTime);
    m_pongTimer.stop();
}

// Pings stop here and begin again with the next ConnectedState. The peer may hang without the
// socket noticing, so the close has to come from this side.
void Notifications::onPongTimeout()
{
    LOG_DEBUG(lcNotifications, " - socket failed to reply, reopening");
    m_pingTimer.stop();
    closeSocket();
}
