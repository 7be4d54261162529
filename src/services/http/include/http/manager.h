#pragma once

// The owner of every HTTP request of one thread. Clients hand it their requests; it
// addresses and authorises them, holds them while the network is away or a host asked for
// a pause, sends them through its transport, routes every reply through the retry, redirect
// and token decisions, and hands each caller exactly one reply.

#include "http/backend.h"
#include "http/declarations.h"
#include "http/request.h"

#include "http/iauthprovider.h"
#include "linkprovider/linkprovider.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace http {

class Client;
class Clock;
class ClockTimer;
class Reply;

namespace detail {
class Transaction;
}

// Who created a client, for the manager's log and its check for forgotten clients.
struct CallerLocation
{
    const char *file;
    const char *function;
    std::uint32_t line;
};

#define QZ_HTTP_CALLER                                                                             \
    ::http::CallerLocation                                                                         \
    {                                                                                              \
        __FILE__, __func__, static_cast<std::uint32_t>(__LINE__)                                   \
    }

class Manager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool networkAvailable READ networkAvailable NOTIFY networkAvailableChanged)

public:
    using ReplyCallback = std::function<void(const Reply &)>;

    // The transport is required. The clock serves every timer and time reading of the
    // manager and its transactions, and must outlive the manager.
    Manager(std::unique_ptr<pefm::libs::user::IAuthProvider> authProvider,
            std::unique_ptr<Backend> backend, Clock &clock);
    Manager(std::unique_ptr<pefm::libs::user::IAuthProvider> authProvider,
            std::unique_ptr<Backend> backend);
    // No provider yet, and the transport that createDefaultBackend chooses.
    explicit Manager(CacheUsage cacheUsage);
    // Every client must be gone by then.
    ~Manager() override;

    void setUserAgent(std::string_view userAgent);
    std::string userAgent() const;

    void setAuthProvider(std::unique_ptr<pefm::libs::user::IAuthProvider> provider);
    pefm::libs::user::IAuthProvider *authProvider() const { return m_authProvider.get(); }
    pefm::libs::user::AuthTokenResult currentAuthToken() const;

    void enableCache(bool enable);
    void clearConnectionCache(ClearConnectionCacheReason reason);
    bool networkAvailable() const { return m_availability == LinkProvider::Online; }
    bool hasPendingReplies() const { return !m_transactions.empty(); }

    std::unique_ptr<Client> createClient(CallerLocation location);
    // From the client's destructor: its pending requests go without a reply.
    void clientDestroyed(const QUuid &clientId);

    // The reply callback is called exactly once (unless the client goes first), possibly
    // before send returns.
    void send(const QUuid &clientId, Request &&request, const ReplyCallback &replyCallback,
              const TransferCallbacks &transferCallbacks);
    void abort(RequestId id);
    void abortAllTransactions();

Q_SIGNALS:
    void pendingRepliesChanged(bool hasPendingReplies);
    void networkAvailableChanged(bool networkAvailable);
    // The end of a host's pause; the clock's epoch when the pause is over.
    void hostDelayChanged(QString host, std::chrono::steady_clock::time_point end);
    // Whether the host's pause is the cloud's rate limit (a 429), which a person may be told
    // of, rather than the back-off after the cloud failed or could not be reached.
    void hostThrottledChanged(QString host, bool throttled);
    // Whether the host's pause came of the cloud having no room for what it was sent (a 507,
    // or a 500 whose storage could not be written), which a person is told of.
    void hostStorageFullChanged(QString host, bool storageFull);

public Q_SLOTS:
    void requestTokenRefresh();
    void setAvailability(LinkProvider::Availability availability);

private:
    struct HostDelay
    {
        std::chrono::steady_clock::time_point end;
        // The gap behind `end` at which the next new request for the host is placed.
        std::int64_t delay = 0;
        // A 429 paused the host, and the pause has not run out since.
        bool throttled = false;
        // So did a cloud without room.
        bool storageFull = false;
    };

    struct GatewayAddress
    {
        QString host;
        int port = -1;
    };

    // manager.cpp
    void setupTransaction(const QUuid &clientId, Request &&request,
                          const ReplyCallback &replyCallback,
                          const TransferCallbacks &transferCallbacks);
    void addTransaction(const QUuid &clientId, Request &&request,
                        const ReplyCallback &replyCallback,
                        const TransferCallbacks &transferCallbacks);
    void executeTransaction(detail::Transaction &transaction, std::chrono::milliseconds delay);
    void findAndExecuteTransaction(RequestId id);
    void executePendingTransactions();
    void onTransactionResponse(Reply &&reply);
    void finishAndDeleteTransaction(detail::Transaction &transaction, Reply &&reply);
    void requestFailure(const std::function<bool(const detail::Transaction &)> &predicate,
                        Error error);
    void actOnPendingRequests();
    void deleteAbortedTransactions();
    void onNetworkTimeout();

    // manager-addressing.cpp: none for a gateway name that cannot be a host.
    std::optional<GatewayAddress> gatewayUrl(const QString &name);

    // manager-token.cpp
    // False when the call ends the execution (the transaction waits or has failed).
    bool authorize(detail::Transaction &transaction);
    void requestTokenIfAboutToExpire(detail::Transaction &transaction, const Reply &reply);
    void onAuthTokenChanged(const pefm::libs::user::AuthTokenResult &result);
    void onTokenTimeout();

    // manager-pacing.cpp
    void scheduleRetry(detail::Transaction &transaction, const Reply &reply);
    // Holds the reply's host for the delay from now on (or longer, when it was held so
    // already), new requests placed the gap behind the pause's end, and tells what changed;
    // returns the pause's end.
    std::chrono::steady_clock::time_point
    pauseHost(const Reply &reply, std::chrono::milliseconds delay, std::chrono::milliseconds gap);
    std::chrono::milliseconds startDelay(const QString &host);
    void endPause(const QString &host);
    // Forgets the host's pause and says so.
    void dropPause(std::unordered_map<QString, HostDelay>::iterator it);

    detail::Transaction *findTransaction(RequestId id) const;
    // The ids in the table now, for walks during which reply callbacks change the table.
    std::vector<RequestId> transactionIds() const;
    void answerImmediately(const Request &request, const ReplyCallback &replyCallback,
                           Error error) const;

    Clock &m_clock;
    std::unique_ptr<Backend> m_backend;
    std::unordered_map<RequestId, std::unique_ptr<detail::Transaction>> m_transactions;
    std::unordered_map<RequestId, std::unique_ptr<detail::Transaction>> m_abortedTransactions;
    std::unordered_map<QString, QString> m_clients;
    std::unique_ptr<pefm::libs::user::IAuthProvider> m_authProvider;
    std::unique_ptr<ClockTimer> m_tokenTimer;
    std::unique_ptr<ClockTimer> m_availabilityTimer;
    std::string m_userAgentOverride;
    // The program's name, version and system do not change while it runs; reading the system's
    // each time was a part of every request's cost.
    mutable std::string m_defaultUserAgent;
    // The fallback to the internal host was logged, and no gateway name came since: an account
    // without an enterprise gateway has none for all its requests, and a critical record for
    // each of them buried every other record of a sync.
    bool m_internalFallbackLogged = false;
    LinkProvider::Availability m_availability = LinkProvider::Online;
    std::unordered_map<QString, HostDelay> m_hostDelays;
};

} // namespace http
