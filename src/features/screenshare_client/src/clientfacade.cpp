/*
 * Bridges two threads: the session lives on the worker's, this object on the GUI's. Signals cross
 * by queued delivery, and state and picture are copied on the session's thread before they are
 * stored here, so the getters never reach into the session. The window's actions go the other way
 * through postToClient(): they return before the session has acted, and their effect shows only in
 * later signals. The constructor waits until the session exists, and the destructor takes it down
 * before the worker.
 */
#include "screenshare_client/clientfacade.h"

#include "client-log.h"
#include "screenshare_client/client.h"

#include <notifications/notifications.h>
#include <screenshare_core/userinfoprovider.h>
#include <webrtc/webrtc.h>

using namespace screenshare::detail;

namespace screenshare {

// Blocks until initialize() has run on the worker's thread. The session has to be created there,
// because a QObject and its timers belong to the thread that makes it. Building the facade on the
// worker's own thread would deadlock.
ClientFacade::ClientFacade(WorkerDependencies dependencies)
    : m_worker(std::make_unique<Worker>(std::move(dependencies)))
{
    QMetaObject::invokeMethod(
        m_worker->workerContext(), [this] { initialize(); }, Qt::BlockingQueuedConnection);
}

// The worker goes last because the session holds a bare pointer to the worker's user info
// provider. Once the callback has reset m_client, the second reset finds it empty and does
// nothing.
ClientFacade::~ClientFacade()
{
    m_worker->finish(m_client.get(), [this] { m_client.reset(); });
    m_framebuffer = QImage();
    m_client.reset();
    m_worker.reset();
}

void ClientFacade::initialize()
{
    m_client
        = std::make_unique<Client>(m_worker->userInfoProvider(), m_worker->clientId(),
                                   m_worker->brokerFactory(), m_worker->webRtcManagerFactory());
    Client *client = m_client.get();
    connect(client, &Client::serverAvailableChanged, this, &ClientFacade::serverAvailableChanged);
    connect(client, &Client::connected, this, &ClientFacade::connected);
    connect(client, &Client::disconnected, this, &ClientFacade::disconnected);
    connect(client, &Client::connectionFailed, this, &ClientFacade::connectionFailed);
    connect(client, &Client::roomNotFound, this, &ClientFacade::roomNotFound);
    connect(client, &Client::requestWithdrawn, this, &ClientFacade::requestWithdrawn);
    connect(client, &Client::cursorUpdated, this, &ClientFacade::cursorUpdated);
    connect(
        client, &Client::ended, this,
        [this](Client::DisconnectReason reason) {
            // A ping time-out or a lost channel sets the flag, and the next end for another reason
            // clears it. The start of a new session leaves it as it was.
            const bool silent = reason == Client::DisconnectReason::PingTimeout
                || reason == Client::DisconnectReason::WebRtcFailure;
            if (silent == m_tabletStoppedAnswering)
                return;
            m_tabletStoppedAnswering = silent;
            Q_EMIT tabletStoppedAnsweringChanged();
        },
        Qt::QueuedConnection);
    // Read on the session's thread, inside its emission, and handed over as copies.
    connect(
        client, &Client::clientStateChanged, client,
        [this, client] {
            // Stopped makes both flags false. They travel by value because the session may have
            // moved on before the GUI thread runs the call; changes still arrive in their order.
            const bool active = client->state() == Client::ClientState::Active;
            const bool initialized = client->state() == Client::ClientState::Initialized;
            QMetaObject::invokeMethod(
                this,
                [this, active, initialized] {
                    m_active = active;
                    m_initialized = initialized;
                    m_retrying = false;
                    Q_EMIT activeChanged();
                    Q_EMIT retryingChanged();
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(
        client, &Client::framebufferUpdated, client,
        [this, client](QRect updateRect) {
            // QImage shares its pixels until one side writes, so the copy is cheap and the
            // session's later drawing does not alter the picture held by the GUI.
            const QImage copy = client->framebuffer();
            QMetaObject::invokeMethod(
                this,
                [this, copy, updateRect] {
                    // Stored before the signal, so a receiver that reads framebuffer() already
                    // gets the picture the rectangle belongs to.
                    m_framebuffer = copy;
                    Q_EMIT framebufferUpdated(updateRect);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(
        client, &Client::framebufferResized, client,
        [this, client] {
            const QImage copy = client->framebuffer();
            QMetaObject::invokeMethod(
                this,
                [this, copy] {
                    m_framebuffer = copy;
                    Q_EMIT framebufferSizeChanged();
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(client, &Client::rotationChanged, this, &ClientFacade::setRotation,
            Qt::QueuedConnection);
    if (Notifications *notifications = m_worker->notifications()) {
        LOG_DEBUG(lcClient, "initialize - connecting notifications");
        connect(notifications, &Notifications::roomNotification, client, &Client::roomNotification);
        // The broker's first look may come before the socket hears the room's creation.
        connect(notifications, &Notifications::connected, client, &Client::lookForActiveRoom);
    }
}

// Stores and announces the value, even an unchanged one; nothing is passed on to the session.
void ClientFacade::setRotation(int rotation)
{
    m_rotation = rotation;
    Q_EMIT rotationChanged(rotation);
}

// The session is also the context object, so Qt discards a call that is still queued when the
// session is deleted. Without a session the call is dropped here.
void ClientFacade::postToClient(std::function<void(Client &)> call) const
{
    Client *client = m_client.get();
    if (!client)
        return;
    QMetaObject::invokeMethod(
        client, [client, call] { call(*client); }, Qt::QueuedConnection);
}

// Only an open request is connected to the session's signal, so an answer that comes after the
// request was withdrawn reaches nobody.
void ClientFacade::acceptConnection()
{
    postToClient([](Client &client) { Q_EMIT client.connectionAccepted(); });
}

void ClientFacade::declineConnection()
{
    postToClient([](Client &client) { Q_EMIT client.connectionDeclined(); });
}

// Leaves the code at its default, UserInitiated, so this end also clears tabletStoppedAnswering.
void ClientFacade::stop()
{
    const QString reason = tr("Canceled by app");
    postToClient([reason](Client &client) { client.disconnectFromServer(reason); });
}

void ClientFacade::joinActiveRoom() const
{
    LOG_DEBUG(lcClient, "joinActiveRoom");
    postToClient([](Client &client) { client.joinActiveRoom(); });
}

} // namespace screenshare
