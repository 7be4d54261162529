#include "http/manager.h"

#include "http-log.h"
#include "log-url.h"
#include "transaction.h"

#include "http/client.h"
#include "http/clock.h"
#include "http/reply.h"
#include "http/user-agent.h"

#include "pestd/assert.h"

#include <QMetaObject>

#include <vector>

namespace http {

using namespace std::chrono_literals;
using detail::lcHttpManager;

namespace {

constexpr std::chrono::milliseconds kAvailabilityTimeout = 30000ms;

} // namespace

Manager::Manager(std::unique_ptr<pefm::libs::user::IAuthProvider> authProvider,
                 std::unique_ptr<Backend> backend, Clock &clock)
    : m_clock(clock),
      m_backend(std::move(backend)),
      m_tokenTimer(clock.createTimer(this)),
      m_availabilityTimer(clock.createTimer(this))
{
    PESTD_ASSERT(m_backend != nullptr, "Backend must be set");
    if (authProvider)
        setAuthProvider(std::move(authProvider));
    m_backend->setParent(this);
    m_tokenTimer->setCallback([this] { onTokenTimeout(); });
    m_availabilityTimer->setCallback([this] { onNetworkTimeout(); });
}

Manager::Manager(std::unique_ptr<pefm::libs::user::IAuthProvider> authProvider,
                 std::unique_ptr<Backend> backend)
    : Manager(std::move(authProvider), std::move(backend), Clock::system())
{ }

Manager::Manager(CacheUsage cacheUsage) : Manager(nullptr, createDefaultBackend(cacheUsage)) { }

Manager::~Manager()
{
    m_authProvider.reset();
    if (!m_clients.empty()) {
        std::vector<std::string> lines;
        for (const auto &[id, description] : m_clients)
            lines.push_back(fmt::format("{} created by {}", id, description));
        PESTD_ASSERT(false, "Manager destroyed with dangling clients:\n{}\n",
                     fmt::join(lines, "\n"));
    }
    m_hostDelays.clear();
    m_userAgentOverride.clear();
    m_defaultUserAgent.clear();
    m_tokenTimer.reset();
    m_availabilityTimer.reset();
    m_abortedTransactions.clear();
    // Each cancels what it has in flight, without calling its reply callback.
    m_transactions.clear();
    m_backend.reset();
}

void Manager::setUserAgent(std::string_view userAgent)
{
    LOG_DEBUG(lcHttpManager, "Setting user agent to:{}", userAgent);
    m_userAgentOverride = std::string(userAgent);
}

std::string Manager::userAgent() const
{
    if (!m_userAgentOverride.empty())
        return m_userAgentOverride;
    if (m_defaultUserAgent.empty())
        m_defaultUserAgent = defaultUserAgent();
    return m_defaultUserAgent;
}

void Manager::enableCache(bool enable)
{
    m_backend->enableCache(enable);
}

void Manager::clearConnectionCache(ClearConnectionCacheReason reason)
{
    LOG_DEBUG(lcHttpManager, "Clearing connection cache ({})", reason);
    m_backend->clearConnectionCache(reason);
}

std::unique_ptr<Client> Manager::createClient(CallerLocation location)
{
    const QUuid id = QUuid::createUuid();
    const QString idText = id.toString(QUuid::WithoutBraces);
    const QString description = QString::fromStdString(
        fmt::format("{} ({}) '{}'", location.file, location.line, location.function));
    m_clients.insert_or_assign(idText, description);
    LOG_DEBUG(lcHttpManager, "HttpClient id={} created by {}", idText, description);
    return std::unique_ptr<Client>(new Client(this, id));
}

void Manager::clientDestroyed(const QUuid &clientId)
{
    const QString idText = clientId.toString(QUuid::WithoutBraces);
    LOG_DEBUG(lcHttpManager, "Deleting all requests belonging to client {}", idText);
    m_clients.erase(idText);
    const bool hadTransactions = !m_transactions.empty();
    // Taken out first and destroyed afterwards: a destroyed transaction logs, and nothing it
    // does may meet a half-changed table.
    std::vector<std::unique_ptr<detail::Transaction>> removed;
    for (auto it = m_transactions.begin(); it != m_transactions.end();) {
        if (it->second->clientId() == clientId) {
            removed.push_back(std::move(it->second));
            it = m_transactions.erase(it);
        } else {
            ++it;
        }
    }
    removed.clear();
    if (hadTransactions && m_transactions.empty())
        Q_EMIT pendingRepliesChanged(false);
    LOG_DEBUG(lcHttpManager, "Client id={} destroyed", idText);
}

void Manager::send(const QUuid &clientId, Request &&request, const ReplyCallback &replyCallback,
                   const TransferCallbacks &transferCallbacks)
{
    if (m_availability == LinkProvider::Offline) {
        LOG_DEBUG(lcHttpManager, "Request aborted immediately, linkprovider is offline");
        answerImmediately(request, replyCallback, Error::UnspecifiedNetworkError);
        return;
    }
    const QUrl &url = request.url();
    if (url.isEmpty() || !url.isValid()) {
        LOG_WARNING(lcHttpManager,
                    "Attempting to {} to an invalid/empty URL: {} ({}, {}, {}). Either use QUrl "
                    "for full urls, or QStrings for API endpoints.",
                    methodName(request.method()), detail::loggableUrl(url), url.scheme(),
                    url.host(), url.path());
        answerImmediately(request, replyCallback, Error::UnspecifiedNetworkError);
        return;
    }
    setupTransaction(clientId, std::move(request), replyCallback, transferCallbacks);
}

void Manager::setupTransaction(const QUuid &clientId, Request &&request,
                               const ReplyCallback &replyCallback,
                               const TransferCallbacks &transferCallbacks)
{
    if (request.hasNoScheme())
        request.setScheme(Scheme::Https);
    if (request.url().host().isEmpty()) {
        const QString gatewayName = m_authProvider ? m_authProvider->vasselin() : QString();
        const std::optional<GatewayAddress> address = gatewayUrl(gatewayName);
        if (!address) {
            // The name comes from the user token and would choose the host that receives the
            // bearer token.
            LOG_WARNING(lcHttpManager,
                        "{}: refused, the gateway name ({} characters) is not one DNS label",
                        request.id(), gatewayName.size());
            answerImmediately(request, replyCallback, Error::TokenFailureError);
            return;
        }
        request.setHost(address->host);
        if (address->port >= 0)
            request.setPort(address->port);
    }
    if (request.requiresToken() && !m_authProvider) {
        LOG_WARNING(lcHttpManager, "authenticated request without a provider");
        answerImmediately(request, replyCallback, Error::TokenFailureError);
        return;
    }
    if (!request.hasHeader(Header::userAgent))
        request.setHeader(Header::userAgent, userAgent());
    addTransaction(clientId, std::move(request), replyCallback, transferCallbacks);
}

void Manager::addTransaction(const QUuid &clientId, Request &&request,
                             const ReplyCallback &replyCallback,
                             const TransferCallbacks &transferCallbacks)
{
    const RequestId id = request.id();
    if (m_transactions.contains(id)) {
        // A copy of a request that is still pending: taking its place would leave the first
        // caller without a reply.
        LOG_WARNING(lcHttpManager, "{}: sent again while still pending. Refused", id);
        answerImmediately(request, replyCallback, Error::UnspecifiedNetworkError);
        return;
    }
    const bool wasEmpty = m_transactions.empty();
    const QString host = request.url().host();
    // The request is the transaction's from here on: a copy of its headers and body was a
    // part of every request's cost.
    auto transaction = std::make_unique<detail::Transaction>(
        clientId, std::move(request), replyCallback, transferCallbacks, m_clock);
    m_transactions.emplace(id, std::move(transaction));
    LOG_DEBUG(lcHttpManager, "{}: added ({} transaction(s) total)", id, m_transactions.size());
    if (wasEmpty)
        Q_EMIT pendingRepliesChanged(true);
    const std::chrono::milliseconds delay = startDelay(host);
    // A handler of either signal may have aborted the request or dropped its client.
    if (detail::Transaction *added = findTransaction(id))
        executeTransaction(*added, delay);
}

void Manager::executeTransaction(detail::Transaction &transaction, std::chrono::milliseconds delay)
{
    if (!networkAvailable()) {
        LOG_INFO(lcHttpManager, "Network is not available. Pending transaction {}",
                 transaction.requestId());
        if (!m_availabilityTimer->isActive())
            m_availabilityTimer->start(kAvailabilityTimeout);
        return;
    }
    if (transaction.requiresToken() && !authorize(transaction))
        return;
    const RequestId id = transaction.requestId();
    if (delay > 0ms) {
        LOG_DEBUG(lcHttpManager, "Transaction {} delayed for {}", id, delay);
        transaction.executeLater([this, id] { findAndExecuteTransaction(id); }, delay);
        return;
    }
    const bool sent = transaction.execute(
        [this](Reply &&reply) { onTransactionResponse(std::move(reply)); }, *m_backend);
    if (!sent)
        onTransactionResponse(Reply(transaction.request(), Error::SendFailedError));
}

void Manager::findAndExecuteTransaction(RequestId id)
{
    if (detail::Transaction *transaction = findTransaction(id)) {
        executeTransaction(*transaction, 0ms);
        return;
    }
    LOG_INFO(lcHttpManager, "Attempting to execute non-existing request {}. Skipped", id);
}

void Manager::executePendingTransactions()
{
    // By id, looked up again for each: an execution may answer, add or remove others.
    std::vector<RequestId> idle;
    for (const auto &[id, transaction] : m_transactions) {
        if (transaction->isIdle())
            idle.push_back(id);
    }
    for (const RequestId id : idle) {
        detail::Transaction *transaction = findTransaction(id);
        if (transaction && transaction->isIdle())
            executeTransaction(*transaction, 0ms);
    }
}

void Manager::onTransactionResponse(Reply &&reply)
{
    detail::Transaction *transaction = findTransaction(reply.requestId());
    if (!transaction) {
        LOG_WARNING(lcHttpManager, "Response for a non-existing request!: {}. Skipped.",
                    reply.requestId());
        return;
    }
    if (transaction->isIdle())
        LOG_WARNING(lcHttpManager, "Response arrived for non-active request! {}", reply);
    else
        LOG_DEBUG(lcHttpManager, "Response arrived: {}", reply);
    if (reply.isError())
        reply.parseErrorBody();
    if (transaction->shouldRetry(reply)) {
        scheduleRetry(*transaction, reply);
        return;
    }
    // Longer than a request waits, it is given up; but the cloud asked for the wait, and the
    // requests that follow, a later sync's among them, keep to it.
    if (const auto asked = transaction->retryAfterBeyondBound(reply)) {
        const RequestId id = transaction->requestId();
        LOG_INFO(lcHttpManager, "{} asked for no requests in {}", reply.url().host(), *asked);
        pauseHost(reply, *asked, std::chrono::milliseconds(0));
        transaction = findTransaction(id);
        if (!transaction)
            return;
    }
    if (isRedirectStatus(reply.statusCode())) {
        switch (transaction->handleRedirect(reply)) {
        case detail::RedirectAction::Follow:
            executeTransaction(*transaction, 0ms);
            return;
        case detail::RedirectAction::RetryLater:
            scheduleRetry(*transaction, reply);
            return;
        case detail::RedirectAction::Fail:
            finishAndDeleteTransaction(*transaction,
                                       Reply(transaction->request(), Error::RedirectionError));
            return;
        case detail::RedirectAction::PassThrough:
            break;
        }
    }
    switch (transaction->checkAuthentication(reply.statusCode())) {
    case detail::AuthenticationCheck::RequeueForToken:
        transaction->waitForToken();
        requestTokenRefresh();
        return;
    case detail::AuthenticationCheck::TokenFailure:
        finishAndDeleteTransaction(*transaction,
                                   Reply(transaction->request(), Error::TokenFailureError));
        return;
    case detail::AuthenticationCheck::NotAuthentication:
        break;
    }
    const RequestId id = transaction->requestId();
    if (reply.isSuccess())
        endPause(reply.url().host());
    transaction = findTransaction(id);
    if (!transaction)
        return;
    requestTokenIfAboutToExpire(*transaction, reply);
    // A provider that answered at once may have failed the transaction already.
    transaction = findTransaction(id);
    if (transaction)
        finishAndDeleteTransaction(*transaction, std::move(reply));
}

void Manager::finishAndDeleteTransaction(detail::Transaction &transaction, Reply &&reply)
{
    const auto it = m_transactions.find(transaction.requestId());
    PESTD_ASSERT(it != m_transactions.end() && it->second.get() == &transaction,
                 "finishing a transaction that is not in the table");
    // Out of the table before the callback runs, alive until it has returned.
    std::unique_ptr<detail::Transaction> finished = std::move(it->second);
    m_transactions.erase(it);
    LOG_DEBUG(lcHttpManager, "{}: finished <= {}", finished->requestId(),
              formatOptionalStatus(reply.statusCode()));
    finished->finish(std::move(reply));
    if (m_transactions.empty())
        Q_EMIT pendingRepliesChanged(false);
}

void Manager::abort(RequestId id)
{
    const auto it = m_transactions.find(id);
    if (it == m_transactions.end()) {
        LOG_WARNING(lcHttpManager, "Tried to abort non-existing transaction id {}", id);
        return;
    }
    std::unique_ptr<detail::Transaction> transaction = std::move(it->second);
    m_transactions.erase(it);
    LOG_DEBUG(lcHttpManager, "About to abort transaction id {}", id);
    transaction->abort();
    // Kept until a later turn of the event loop: the abort may come from inside one of its
    // own callbacks.
    if (!m_abortedTransactions.contains(id)) {
        m_abortedTransactions.emplace(id, std::move(transaction));
        QMetaObject::invokeMethod(
            this, [this] { deleteAbortedTransactions(); }, Qt::QueuedConnection);
    }
    transaction.reset();
    if (m_transactions.empty())
        Q_EMIT pendingRepliesChanged(false);
}

void Manager::abortAllTransactions()
{
    LOG_DEBUG(lcHttpManager, "Abort all ({}) transactions", m_transactions.size());
    if (m_transactions.empty())
        return;
    // Only the transactions present now: a reply callback that sends its request again would
    // otherwise keep the walk going for as long as it does.
    for (const RequestId id : transactionIds()) {
        const auto it = m_transactions.find(id);
        if (it == m_transactions.end())
            continue;
        std::unique_ptr<detail::Transaction> transaction = std::move(it->second);
        m_transactions.erase(it);
        transaction->abort();
    }
    if (m_transactions.empty())
        Q_EMIT pendingRepliesChanged(false);
}

void Manager::setAvailability(LinkProvider::Availability availability)
{
    const LinkProvider::Availability previous = m_availability;
    m_availability = availability;
    LOG_DEBUG(lcHttpManager, "Availability changed, prev={}, now={}, isAvail?={}", previous,
              availability, networkAvailable());
    clearConnectionCache(ClearConnectionCacheReason::NetworkConnectivityChange);
    if ((previous == LinkProvider::Online) != networkAvailable())
        Q_EMIT networkAvailableChanged(networkAvailable());
    actOnPendingRequests();
}

void Manager::actOnPendingRequests()
{
    LOG_DEBUG(lcHttpManager, "acting on pending requests, avail={}", m_availability);
    switch (m_availability) {
    case LinkProvider::Offline:
        abortAllTransactions();
        break;
    case LinkProvider::Online:
        m_availabilityTimer->stop();
        executePendingTransactions();
        break;
    case LinkProvider::Connecting:
        break;
    }
}

void Manager::onNetworkTimeout()
{
    requestFailure([](const detail::Transaction &transaction) { return transaction.isIdle(); },
                   Error::ConnectingTimeoutError);
}

void Manager::requestFailure(const std::function<bool(const detail::Transaction &)> &predicate,
                             Error error)
{
    // The walk goes over the ids present at its start: a reply callback may add, abort or
    // finish other transactions meanwhile.
    for (const RequestId id : transactionIds()) {
        detail::Transaction *transaction = findTransaction(id);
        if (!transaction || !predicate(*transaction))
            continue;
        LOG_WARNING(lcHttpManager, "Transaction {} fails due to {}", id, errorMessage(error));
        finishAndDeleteTransaction(*transaction, Reply(transaction->request(), error));
    }
}

std::vector<RequestId> Manager::transactionIds() const
{
    std::vector<RequestId> ids;
    ids.reserve(m_transactions.size());
    for (const auto &[id, transaction] : m_transactions)
        ids.push_back(id);
    return ids;
}

void Manager::deleteAbortedTransactions()
{
    std::unordered_map<RequestId, std::unique_ptr<detail::Transaction>> aborted;
    aborted.swap(m_abortedTransactions);
}

detail::Transaction *Manager::findTransaction(RequestId id) const
{
    const auto it = m_transactions.find(id);
    return it == m_transactions.end() ? nullptr : it->second.get();
}

void Manager::answerImmediately(const Request &request, const ReplyCallback &replyCallback,
                                Error error) const
{
    replyCallback(Reply(request, error));
}

} // namespace http
