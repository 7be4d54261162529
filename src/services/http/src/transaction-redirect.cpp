/*
 * Decides what becomes of a reply that may be a redirect: hand it on, fail, try again later, or
 * follow it. handleRedirect checks the mode and status first, then the Location value and the size
 * range, and only when all of that passes does it point the request at the new URL and drop the
 * exchange in flight. Nothing here sends: after Follow the caller has to execute the transaction
 * again. The locations collected on the way bound the number of hops and are logged when a
 * location or size is refused.
 */
#include "transaction.h"

#include "http-log.h"
#include "log-url.h"

#include "http/reply.h"

#include <charconv>

namespace http::detail {

namespace {

quint64 parseLimit(QByteArrayView text)
{
    // A part that does not parse counts as 0.
    quint64 value = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    // The end check refuses trailing text: "10" gives 10, while "10x", " 10", an empty part and a
    // number too large for 64 bits give 0.
    return error == std::errc() && stop == end ? value : 0;
}

} // namespace

// Both limits are inclusive: with "0,1000" a payload of 1000 bytes passes and one of 1001 is
// refused. A header without exactly two parts is logged and does not stop the redirect, but it is
// not copied to the request either.
bool checkSizeAndSetContentLengthRangeHeader(const Reply &reply, Request &request)
{
    const QByteArray range = reply.header(Header::xGoogContentLengthRange);
    if (range.isEmpty())
        return true;
    const QList<QByteArray> parts = range.split(',');
    if (parts.size() != 2) {
        LOG_WARNING(lcHttpTransaction, "Received invalid xGoogContentLengthRange header: {}",
                    range);
        return true;
    }
    const quint64 lower = parseLimit(parts[0]);
    const quint64 upper = parseLimit(parts[1]);
    const std::optional<qint64> size = request.payloadSize();
    // The sign is tested before the casts, because a negative size would become a huge unsigned
    // number. A request of unknown size passes unchecked and still gets the header.
    if (!size
        || (*size >= 0 && static_cast<quint64>(*size) >= lower
            && static_cast<quint64>(*size) <= upper)) {
        request.setHeader(Header::xGoogContentLengthRange,
                          std::string_view(range.constData(), range.size()));
        return true;
    }
    LOG_WARNING(lcHttpTransaction, "File size outside limits for upload:, file size={}, limit={}",
                *size, range);
    return false;
}

RedirectAction Transaction::handleRedirect(const Reply &reply)
{
    // 304 is tested before the Fail mode, so a "not modified" reply is passed through in every
    // mode.
    if (m_request.mode() == RedirectMode::Deliver || reply.hasStatus(304))
        return RedirectAction::PassThrough;
    if (m_request.mode() == RedirectMode::Fail)
        return RedirectAction::Fail;
    if (!reply.hasStatus(302) && !reply.hasStatus(303))
        return RedirectAction::Fail;

    // With a limit of 4, counts 0 to 3 give RetryLater and a count of 4 gives Fail.
    const RedirectAction fallback
        = m_retryCount < kMaxRetryCount ? RedirectAction::RetryLater : RedirectAction::Fail;
    const QByteArray location = reply.header(Header::location);
    if (location.isEmpty()) {
        LOG_WARNING(lcHttpTransaction,
                    "Redirection response with missing or empty Location header");
        logRedirectHistory();
        return fallback;
    }
    m_redirectHistory.push_back(location);
    // The fifth location fails. The class never clears this history, so the bound holds for the
    // whole transaction, retries included.
    if (m_redirectHistory.size() > kMaxRedirects) {
        LOG_WARNING(lcHttpTransaction, "Maximum number of redirections ({}) exceeded",
                    kMaxRedirects);
        logRedirectHistory();
        return RedirectAction::Fail;
    }

    const QUrl url(QString::fromUtf8(location), QUrl::TolerantMode);
    const bool valid = url.isValid();
    const bool hostEmpty = url.host().isEmpty();
    const bool pathEmpty = url.path().isEmpty();
    // A relative location has no scheme: it is refused for its missing host, not as a
    // downgrade.
    const bool downgrade = m_request.url().scheme() == QLatin1String("https")
        && !url.scheme().isEmpty() && url.scheme() != QLatin1String("https");
    if (!valid || hostEmpty || pathEmpty || downgrade) {
        LOG_WARNING(lcHttpTransaction, "Illegal redirection url {} {} {} {}", valid, hostEmpty,
                    pathEmpty, downgrade);
        logRedirectHistory();
        // A downgrade from https fails for good, while the other bad locations may be retried.
        return downgrade ? RedirectAction::Fail : fallback;
    }
    if (!checkSizeAndSetContentLengthRangeHeader(reply, m_request)) {
        logRedirectHistory();
        return RedirectAction::Fail;
    }

    LOG_DEBUG(lcHttpTransaction, "{}: Redirection ({}) with url: {:?}", requestId(),
              m_redirectHistory.size(), loggableUrl(location));
    // Only the first URL of a chain is kept, for restoreUrlOnExpiredToken to go back to. This has
    // to come before setUrl, which replaces it.
    if (!m_savedUrl && m_request.requiresToken())
        m_savedUrl = m_request.url();
    m_retryCount = 0;
    // The account token never leaves the host it was meant for.
    if (m_request.host() != url.host(QUrl::FullyDecoded))
        m_request.removeAuthorization();
    m_request.setUrl(url);
    // execute skips its send while an exchange is held, so the old one must go before the request
    // can follow the redirect.
    m_backendTransaction.reset();
    record(EventType::Redirect);
    return RedirectAction::Follow;
}

void Transaction::logRedirectHistory() const
{
    for (const QByteArray &location : m_redirectHistory)
        LOG_WARNING(lcHttpTransaction, "Redirection: {}", loggableUrl(location));
}

} // namespace http::detail
