#pragma once

// The life of one request inside its manager: the manager's own copy of the request, the
// caller's callbacks, the exchange in flight, the retry timer and count, the redirect
// history, and a trace of what happened, written to the log when the transaction goes.

#include "http/backend.h"
#include "http/declarations.h"
#include "http/request.h"

#include <QByteArray>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace http {

class Clock;
class ClockTimer;
class Reply;

namespace detail {

// The names are part of the log format. From Abort on, an event ends a transaction.
#define QZ_HTTP_EVENT_TYPES(X)                                                                     \
    X(Create, 0)                                                                                   \
    X(WaitForToken, 1)                                                                             \
    X(Send, 2)                                                                                     \
    X(SendFailure, 3)                                                                              \
    X(DelayedRetry, 4)                                                                             \
    X(Redirect, 5)                                                                                 \
    X(AlreadySent, 6)                                                                              \
    X(Abort, 7)                                                                                    \
    X(Finish, 8)                                                                                   \
    X(Fail, 9)                                                                                     \
    X(Cancel, 10)
enum class EventType : int { QZ_HTTP_EVENT_TYPES(QZ_HTTP_ENUMERATOR) };
QZ_ENUM_NAMES(EventType, QZ_HTTP_EVENT_TYPES)
#undef QZ_HTTP_EVENT_TYPES

struct Event
{
    EventType type;
    std::chrono::system_clock::time_point time;
};

// "<name padded to 15> <UTC time %F %T with fractional seconds>".
std::string toString(const Event &event);

#define QZ_HTTP_AUTHENTICATION_CHECKS(X)                                                           \
    X(RequeueForToken, 0) X(TokenFailure, 1) X(NotAuthentication, 2)
enum class AuthenticationCheck : int { QZ_HTTP_AUTHENTICATION_CHECKS(QZ_HTTP_ENUMERATOR) };
QZ_ENUM_NAMES(AuthenticationCheck, QZ_HTTP_AUTHENTICATION_CHECKS)
#undef QZ_HTTP_AUTHENTICATION_CHECKS

#define QZ_HTTP_REDIRECT_ACTIONS(X) X(Follow, 0) X(RetryLater, 1) X(Fail, 2) X(PassThrough, 3)
enum class RedirectAction : int { QZ_HTTP_REDIRECT_ACTIONS(QZ_HTTP_ENUMERATOR) };
QZ_ENUM_NAMES(RedirectAction, QZ_HTTP_REDIRECT_ACTIONS)
#undef QZ_HTTP_REDIRECT_ACTIONS

// Retries and token requeues together; a count of this or more means "exceeded".
inline constexpr unsigned kMaxRetryCount = 4;
inline constexpr std::size_t kMaxRedirects = 4;

class Transaction
{
public:
    using ResponseCallback = std::function<void(const Reply &)>;

    // The callback must not be empty: it is called exactly once, by finish or abort.
    Transaction(const QUuid &clientId, Request request, ResponseCallback callback,
                TransferCallbacks transferCallbacks, Clock &clock);
    virtual ~Transaction();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    RequestId requestId() const { return m_request.id(); }
    Request &request() { return m_request; }
    const Request &request() const { return m_request; }
    const QUuid &clientId() const { return m_clientId; }
    bool requiresToken() const { return m_request.requiresToken(); }
    bool isIdle() const { return !m_backendTransaction; }

    // False when the transport could not start the request.
    bool execute(const Backend::ResponseHandler &handler, Backend &backend);
    // Drops the exchange in flight and runs the callback after the delay; a second call
    // before then replaces the first.
    void executeLater(std::function<void()> callback, std::chrono::milliseconds delay);
    void finish(Reply reply);
    void abort();

    void setAuthorization(std::string_view token);
    void waitForToken();
    void markTokenChanged();
    bool tokenChangedInFlight() const { return m_tokenChangedInFlight; }

    // Retry decisions (transaction-retry.cpp).
    bool shouldRetry(const Reply &reply);
    bool retryCountExceeded() const;
    std::chrono::milliseconds calculateRetryDelay(const Reply &reply);
    std::optional<std::chrono::seconds> retryAfter(const Reply &reply) const;
    // The wait that a reply's Retry-After asks for when it is longer than any the request
    // waits for itself; none otherwise.
    std::optional<std::chrono::seconds> retryAfterBeyondBound(const Reply &reply) const;
    bool restoreUrlOnExpiredToken(const Reply &reply);
    AuthenticationCheck checkAuthentication(std::optional<int> status);

    // Redirect decisions (transaction-redirect.cpp).
    RedirectAction handleRedirect(const Reply &reply);

    unsigned retryCount() const { return m_retryCount; }
    // Held for a start slot behind its host's pause: only that delays a transaction that was
    // never retried.
    bool waitsForStartSlot() const;
    const std::vector<Event> &events() const { return m_events; }

private:
    void record(EventType type);
    void stopRetryTimer();
    void logRedirectHistory() const;

    QUuid m_clientId;
    Request m_request;
    ResponseCallback m_responseCallback;
    TransferCallbacks m_transferCallbacks;
    std::unique_ptr<Backend::Transaction> m_backendTransaction;
    std::optional<QUrl> m_savedUrl;
    Clock &m_clock;
    // Made by the first delayed execution: nearly every request runs without one, and a timer
    // of its own was a part of every request's cost.
    std::unique_ptr<ClockTimer> m_retryTimer;
    unsigned m_retryCount = 0;
    bool m_tokenChangedInFlight = false;
    std::vector<QByteArray> m_redirectHistory;
    std::vector<Event> m_events;
};

bool checkSizeAndSetContentLengthRangeHeader(const Reply &reply, Request &request);

} // namespace detail
} // namespace http
