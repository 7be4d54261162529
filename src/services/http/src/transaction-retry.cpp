/*
 * Decides whether a failed reply deserves another attempt, and after what wait. shouldRetry gives
 * the verdict without spending an attempt, though for an expired storage link it also switches the
 * request back to the saved URL; calculateRetryDelay then spends one attempt and returns the
 * delay. checkAuthentication draws on the same m_retryCount for token renewals, so both kinds of
 * repeat share one limit, and a followed redirect sets that count back to 0.
 */
#include "transaction.h"

#include "http-log.h"

#include "http/reply.h"
#include "http/retry-delay.h"

#include <QRandomGenerator>

#include <algorithm>
#include <charconv>

namespace http::detail {

namespace {

using namespace std::chrono_literals;

constexpr int kRetriedStatuses[] = {408, 425, 429, 500, 502, 503, 504};
constexpr std::chrono::seconds kMinRetryAfter = 2s;
constexpr std::chrono::minutes kMaxRetryAfter = 3min;
constexpr int kExpiredStorageTokenStatus = 400;
// Only this many bytes at the start of the body are searched, so a marker further in is not found.
constexpr qint64 kExpiredStorageTokenPeek = 200;
constexpr QByteArrayView kExpiredStorageTokenMarker = "<Code>ExpiredToken</Code>";
constexpr int kExpiredAccountTokenStatus = 401;

} // namespace

// Attempts count from 1; 0 and everything above 3 wait 30 seconds. Up to a tenth is added on top,
// so attempt 1 waits from 500 ms to about 550 ms.
std::chrono::milliseconds retryDelayForAttempt(unsigned attempt)
{
    std::chrono::milliseconds base = 30000ms;
    switch (attempt) {
    case 1:
        base = 500ms;
        break;
    case 2:
        base = 3000ms;
        break;
    case 3:
        base = 10000ms;
        break;
    default:
        break;
    }
    // Uniform in [0, 1): the top 53 bits of one 64-bit draw.
    const double u
        = static_cast<double>(QRandomGenerator::global()->generate64() >> 11) * 0x1.0p-53;
    // The cast drops fractions of a millisecond: a base of 3000 with u = 0.5 adds 150 ms. The
    // random part keeps clients that failed together from all coming back at the same moment.
    const auto jitter
        = static_cast<std::chrono::milliseconds::rep>(u * 0.1 * static_cast<double>(base.count()));
    return base + std::chrono::milliseconds(jitter);
}

bool Transaction::shouldRetry(const Reply &reply)
{
    if (m_request.retry() == Retry::None) {
        LOG_DEBUG(lcHttpTransaction, "{} ({}). No retrying.", requestId(), m_request.retry());
        return false;
    }
    if (retryCountExceeded())
        return false;
    // Tested before the status, because a body that broke off can come with a success status, and
    // that would end the retries further down.
    if (reply.error() == Error::ResponseReceiptError) {
        // Bytes already handed to a streaming caller cannot be taken back.
        if (m_transferCallbacks.downloadRead) {
            LOG_DEBUG(lcHttpTransaction, "{}: Failure during successful download, no retrying: {}",
                      requestId(), reply);
            return false;
        }
        LOG_DEBUG(lcHttpTransaction, "{}: Failure during successful response, retry: {}",
                  requestId(), reply);
        return true;
    }
    const std::optional<int> status = reply.statusCode();
    if (!status) {
        LOG_DEBUG(lcHttpTransaction, "{}: No HTTP response code, no retrying: {}", requestId(),
                  reply);
        return false;
    }
    if (isSuccessStatus(status)) {
        LOG_DEBUG(lcHttpTransaction, "{}: transaction completed successfully, no retrying.",
                  requestId());
        return false;
    }
    const QByteArray retryAfterText = reply.header(Header::retryAfter);
    if (retryAfterText.isEmpty()) {
        if (std::ranges::find(kRetriedStatuses, *status) != std::end(kRetriedStatuses)) {
            LOG_DEBUG(lcHttpTransaction, "{}: re-scheduling because of the response status={}",
                      requestId(), *status);
            return true;
        }
        // A true result has already changed the request's URL, so the caller must send the request
        // again and not just drop the answer.
        return restoreUrlOnExpiredToken(reply);
    }
    // This tests whether a value is present, not how large it is.
    if (retryAfterBeyondBound(reply)) {
        LOG_DEBUG(lcHttpTransaction, "{}: Retry-After: {} exceeds max value {}, no retrying",
                  requestId(), retryAfterText, kMaxRetryAfter);
        return false;
    }
    LOG_DEBUG(lcHttpTransaction, "{}: Retry-After: {} in {}. Re-scheduling", requestId(),
              retryAfterText, *status);
    // With an acceptable Retry-After the status list is not consulted: a 404 with "Retry-After: 5"
    // is retried. Text that retryAfter cannot read, such as a date, gets here too.
    return true;
}

// The bound itself is still accepted: "180" gives no value, "181" gives 181 seconds.
std::optional<std::chrono::seconds> Transaction::retryAfterBeyondBound(const Reply &reply) const
{
    const std::optional<std::chrono::seconds> seconds = retryAfter(reply);
    if (!seconds || *seconds <= kMaxRetryAfter)
        return std::nullopt;
    return seconds;
}

bool Transaction::retryCountExceeded() const
{
    if (m_retryCount < kMaxRetryCount)
        return false;
    LOG_DEBUG(lcHttpTransaction, "{}: maximum # of retries exceeded ({} >= {}).", requestId(),
              m_retryCount, kMaxRetryCount);
    return true;
}

std::optional<std::chrono::seconds> Transaction::retryAfter(const Reply &reply) const
{
    const QByteArray text = reply.header(Header::retryAfter);
    if (text.isEmpty())
        return std::nullopt;
    // Whole seconds only; an HTTP date falls back to the back-off table.
    long long value = 0;
    const char *end = text.constData() + text.size();
    const auto [stop, error] = std::from_chars(text.constData(), end, value, 10);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    // "0", "1" and negative numbers are raised to 2 seconds; "120" stays 120. A number that
    // overflows has already returned no value above.
    return std::max(std::chrono::seconds(value), kMinRetryAfter);
}

// Call this once per retry, as each call uses up an attempt. The count goes up before the table is
// read, so the first retry gets the delay for attempt 1. A server delay replaces the table's value
// and its random part, and is not capped here: shouldRetry refuses waits over the bound
// beforehand.
std::chrono::milliseconds Transaction::calculateRetryDelay(const Reply &reply)
{
    const std::optional<std::chrono::seconds> serverDelay = retryAfter(reply);
    ++m_retryCount;
    std::chrono::milliseconds delay = retryDelayForAttempt(m_retryCount);
    if (serverDelay) {
        delay = *serverDelay;
        LOG_DEBUG(lcHttpTransaction, "{}: using retry after from server which is {}", requestId(),
                  delay);
    }
    return delay;
}

bool Transaction::restoreUrlOnExpiredToken(const Reply &reply)
{
    // A saved URL exists only after a followed redirect of a request that needed a token, so a 400
    // from the first address is never taken for an expired link.
    if (!reply.hasStatus(kExpiredStorageTokenStatus) || !m_savedUrl)
        return false;
    if (!reply.peek(kExpiredStorageTokenPeek).contains(kExpiredStorageTokenMarker))
        return false;
    // The storage link has expired: start again from the account's URL, with the token.
    m_request.requireToken();
    m_request.setUrl(*m_savedUrl);
    // The request is back at this URL, so a further 400 counts as an expired link only after
    // another redirect has saved it again.
    m_savedUrl.reset();
    return true;
}

// A 401 at count 3 gives RequeueForToken and raises the count to 4; the next 401 gives
// TokenFailure. An empty status compares unequal to 401 and so is not an authentication matter.
AuthenticationCheck Transaction::checkAuthentication(std::optional<int> status)
{
    if (retryCountExceeded()) {
        return status == kExpiredAccountTokenStatus ? AuthenticationCheck::TokenFailure
                                                    : AuthenticationCheck::NotAuthentication;
    }
    if (status != kExpiredAccountTokenStatus || !requiresToken())
        return AuthenticationCheck::NotAuthentication;
    LOG_DEBUG(lcHttpTransaction,
              "{} ({}): Detected expired token. Requeue transaction and signalling for a new token",
              m_clientId.toString(QUuid::WithoutBraces), requestId());
    ++m_retryCount;
    // Without this the transaction would not be idle, and execute would skip the send with the new
    // token.
    m_backendTransaction.reset();
    return AuthenticationCheck::RequeueForToken;
}

} // namespace http::detail
