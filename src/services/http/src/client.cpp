/*
 * Gives one user of the HTTP layer its own identity at a Manager: sends carry the client's id, and
 * the manager's state changes are passed on to this object. An abort looks among the consolidated
 * uploads first and then goes to the manager. The manager must outlive the client, because the
 * destructor still calls it.
 */
#include "http/client.h"

#include "http/manager.h"

namespace http {

Client::Client(Manager *manager, const QUuid &id) : m_manager(manager), m_id(id)
{
    connect(m_manager, &Manager::networkAvailableChanged, this, &Client::networkAvailableChanged);
    connect(m_manager, &Manager::hostDelayChanged, this, &Client::hostDelayChanged);
    connect(m_manager, &Manager::hostThrottledChanged, this, &Client::hostThrottledChanged);
    connect(m_manager, &Manager::hostStorageFullChanged, this, &Client::hostStorageFullChanged);
}

Client::~Client()
{
    // Before the consolidation records: the transactions of consolidated requests hold
    // handlers that refer to this client.
    m_manager->clientDestroyed(m_id);
    m_consolidations.clear();
}

Request Client::createRequest(RequestMethod method, std::string_view endpoint,
                              AuthMode authMode) const
{
    Request request(method, endpoint, authMode);
    request.setHttpVersion(m_httpVersion);
    return request;
}

Request Client::createRequest(const cloudcalls::Endpoint &call, AuthMode authMode,
                              std::initializer_list<std::string_view> arguments) const
{
    return createRequest(requestMethod(call.method), cloudcalls::path(call, arguments), authMode);
}

void Client::send(Request request, const ReplyCallback &callback,
                  const TransferCallbacks &transferCallbacks)
{
    m_manager->send(m_id, std::move(request), callback, transferCallbacks);
}

void Client::abort(RequestId id)
{
    // A sharer's own id may never have gone to the manager: if request 2 joined the upload of
    // request 1, abort(2) aborts 1 there, which ends the upload for both.
    if (!abortConsolidated(id))
        m_manager->abort(id);
}

void Client::clearConnectionCache(ClearConnectionCacheReason reason)
{
    m_manager->clearConnectionCache(reason);
}

void Client::enableCache(bool enable)
{
    m_manager->enableCache(enable);
}

bool Client::networkAvailable() const
{
    return m_manager->networkAvailable();
}

bool Client::hasPendingReplies() const
{
    // No client id goes along, so the answer is not narrowed to this client's requests.
    return m_manager->hasPendingReplies();
}

bool Client::hasAuthToken() const
{
    if (!m_manager->authProvider())
        return false;
    const pefm::libs::user::AuthTokenResult token = m_manager->authProvider()->authToken();
    // An expired token counts as present. The error may be read here because the left side has
    // already ruled out a valid token.
    return token || token.unwrap_error_as().type == pefm::libs::user::AuthTokenError::Type::Expired;
}

} // namespace http
