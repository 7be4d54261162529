// The account token on requests that need it: taken from the provider at every execution,
// refreshed at most once at a time, and the waiting requests released or failed when the
// answer or the time-out comes.

#include "http/manager.h"

#include "http-log.h"
#include "transaction.h"

#include "http/clock.h"
#include "http/reply.h"

#include <charconv>

namespace http {

using namespace std::chrono_literals;
using detail::lcHttpManager;
using pefm::libs::user::AuthTokenError;
using pefm::libs::user::AuthTokenResult;

namespace {

constexpr std::chrono::milliseconds kTokenTimeout = 30000ms;
// Seconds of token life below which a successful reply starts a refresh.
constexpr long long kTokenTtlRefreshBelow = 30;

} // namespace

void Manager::setAuthProvider(std::unique_ptr<pefm::libs::user::IAuthProvider> provider)
{
    if (m_authProvider)
        disconnect(m_authProvider.get(), nullptr, this, nullptr);
    m_authProvider = std::move(provider);
    if (!m_authProvider)
        return;
    m_authProvider->setParent(this);
    connect(m_authProvider.get(), &pefm::libs::user::IAuthProvider::authTokenChanged, this,
            [this] { onAuthTokenChanged(m_authProvider->authToken()); });
}

AuthTokenResult Manager::currentAuthToken() const
{
    if (!m_authProvider) {
        return pestd::make_unexpected(AuthTokenError {AuthTokenError::Type::Unavailable,
                                                      "AuthProvider in http::Manager is not set"});
    }
    return m_authProvider->authToken();
}

bool Manager::authorize(detail::Transaction &transaction)
{
    const AuthTokenResult token = currentAuthToken();
    if (token) {
        const QByteArray &value = token.unwrap_as().value;
        transaction.setAuthorization(std::string_view(value.constData(), value.size()));
        return true;
    }
    const AuthTokenError &error = token.unwrap_error_as();
    if (error.type == AuthTokenError::Type::Expired) {
        LOG_DEBUG(lcHttpManager, "{}: Token has expired ({}). Attempting refresh",
                  transaction.requestId(), error.message);
        transaction.waitForToken();
        requestTokenRefresh();
        return false;
    }
    LOG_WARNING(lcHttpManager, "{}: Token is unavailable ({}). Failing transaction",
                transaction.requestId(), error.message);
    onTransactionResponse(Reply(transaction.request(), Error::TokenFailureError));
    return false;
}

void Manager::requestTokenRefresh()
{
    if (!m_authProvider) {
        LOG_WARNING(lcHttpManager, "Token refresh requested, but no provider available");
        return;
    }
    if (m_tokenTimer->isActive()) {
        LOG_DEBUG(lcHttpManager, "already waiting for token, do not re-send request.");
        return;
    }
    LOG_DEBUG(lcHttpManager, "Request new token");
    m_tokenTimer->start(kTokenTimeout);
    m_authProvider->refreshAuthToken();
}

void Manager::onAuthTokenChanged(const AuthTokenResult &result)
{
    m_tokenTimer->stop();
    if (!result) {
        requestFailure(
            [](const detail::Transaction &transaction) { return transaction.requiresToken(); },
            Error::TokenFailureError);
        return;
    }
    for (const auto &[id, transaction] : m_transactions)
        transaction->markTokenChanged();
    executePendingTransactions();
}

void Manager::onTokenTimeout()
{
    requestFailure(
        [](const detail::Transaction &transaction) { return transaction.requiresToken(); },
        Error::TokenFailureError);
}

void Manager::requestTokenIfAboutToExpire(detail::Transaction &transaction, const Reply &reply)
{
    // A reply to a request sent with the previous token says nothing about the new one.
    if (!transaction.requiresToken() || !reply.isSuccess() || transaction.tokenChangedInFlight()
        || m_tokenTimer->isActive()) {
        return;
    }
    const QByteArray hint = reply.header(Header::qzTokenTtlHint);
    if (hint.isEmpty())
        return;
    long long seconds = 0;
    const char *end = hint.constData() + hint.size();
    const auto [stop, error] = std::from_chars(hint.constData(), end, seconds, 10);
    if (error != std::errc() || stop != end) {
        LOG_WARNING(lcHttpManager, "Unable to convert token TTL hint to integer: {}", hint);
        return;
    }
    if (seconds < kTokenTtlRefreshBelow) {
        LOG_DEBUG(lcHttpManager, "Got token TTL hint of {}, requesting new token", hint);
        requestTokenRefresh();
    }
}

} // namespace http
