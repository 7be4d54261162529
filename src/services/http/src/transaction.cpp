/*
 * Carries one request from creation to its response callback and keeps a timed trace of the steps.
 * execute sends at once and executeLater does so through a timer; finish or abort then calls the
 * response callback, and the destructor logs how it went. A set m_backendTransaction means an
 * exchange is in flight and makes execute skip, so whatever prepares another attempt has to reset
 * it first. The destructor reads the last recorded event to tell a completed transaction from one
 * that failed or was dropped.
 */
#include "transaction.h"

#include "http-log.h"
#include "log-url.h"

#include "http/clock.h"
#include "http/reply.h"

#include "pestd/assert.h"

#include <ctime>
#include <new>

namespace http::detail {

std::string toString(const Event &event)
{
    using namespace std::chrono;
    const auto sinceEpoch = event.time.time_since_epoch();
    // floor rounds down even before the epoch, so the fraction is never negative. A time 1.5
    // seconds after the epoch prints as "1970-01-01 00:00:01.500000".
    const auto wholeSeconds = floor<seconds>(sinceEpoch);
    const auto micro = duration_cast<microseconds>(sinceEpoch - wholeSeconds).count();
    const std::time_t time = static_cast<std::time_t>(wholeSeconds.count());
    std::tm utc {};
    gmtime_r(&time, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%F %T", &utc);
    return fmt::format("{:<15} {}.{:06}", fmt::format("{:s}", event.type), text, micro);
}

// The clock is held by reference and may still be read in the destructor, so it must outlive the
// transaction.
Transaction::Transaction(const QUuid &clientId, Request request, ResponseCallback callback,
                         TransferCallbacks transferCallbacks, Clock &clock)
    : m_clientId(clientId),
      m_request(std::move(request)),
      m_responseCallback(std::move(callback)),
      m_transferCallbacks(std::move(transferCallbacks)),
      m_clock(clock)
{
    // The check reads the member because the parameter has been moved from by now.
    PESTD_ASSERT(static_cast<bool>(m_responseCallback), "a transaction needs a reply callback");
    // Created, sent and ended: room for them at once.
    m_events.reserve(3);
    record(EventType::Create);
}

Transaction::~Transaction()
{
    PESTD_ASSERT(!m_events.empty(), "Illegal transaction execution!");
    // This relies on the numeric order of EventType: a type below Abort means that nothing has
    // ended the transaction yet.
    if (m_events.back().type < EventType::Abort) {
        // Storing the event may allocate, and an exception that leaves a destructor ends the
        // program.
        try {
            record(EventType::Cancel);
        } catch (const std::bad_alloc &) {
            LOG_WARNING(lcHttpTransaction, "Unable to store cancel event");
        }
    }
    using namespace std::chrono;
    const auto span = m_events.back().time - m_events.front().time;
    // The times come from the wall clock, which can be set back between two events; a negative
    // span is shown as 0 ms.
    const milliseconds elapsed = span > span.zero() ? duration_cast<milliseconds>(span) : 0ms;
    const auto trace = [this] {
        std::vector<std::string> lines;
        lines.reserve(m_events.size());
        for (const Event &event : m_events)
            lines.push_back(toString(event));
        return fmt::format("{}", fmt::join(lines, "\n\t"));
    };
    if (m_events.back().type != EventType::Finish) {
        LOG_WARNING(lcHttpTransaction, "{}: transaction ended in {} after following events:\n\t{}",
                    requestId(), elapsed, trace());
    } else if (m_events.size() <= 3) {
        // Create, Send and Finish make three events, the plain course, so the trace is left out. A
        // retry or redirect adds more and leads to the longer message below.
        LOG_DEBUG(lcHttpTransaction, "{}: transaction completed in {}", requestId(), elapsed);
    } else {
        LOG_INFO(lcHttpTransaction, "{}: transaction completed in {} after following events:\n\t{}",
                 requestId(), elapsed, trace());
    }
    // The exchange goes before the callbacks it may still hold references into.
    m_backendTransaction.reset();
}

// A transaction already in flight also returns true, since its reply is still to come; the second
// send is only noted in the trace.
bool Transaction::execute(const Backend::ResponseHandler &handler, Backend &backend)
{
    if (m_backendTransaction) {
        LOG_WARNING(lcHttpTransaction,
                    "Attempting to execute transaction {} with an active request. Skipped",
                    requestId());
        record(EventType::AlreadySent);
        return true;
    }
    // A send now supersedes a later one still waiting.
    stopRetryTimer();
    LOG_DEBUG(lcHttpTransaction, "Send: {}", m_request);
    m_backendTransaction = backend.sendRequest(m_request, handler, m_transferCallbacks);
    // The response callback is not called here, so ending or repeating the transaction is up to
    // the caller.
    if (!m_backendTransaction) {
        record(EventType::SendFailure);
        return false;
    }
    record(EventType::Send);
    return true;
}

void Transaction::executeLater(std::function<void()> callback, std::chrono::milliseconds delay)
{
    // Resetting the exchange makes the transaction idle, so an execute called from the timer is
    // not skipped.
    m_backendTransaction.reset();
    LOG_DEBUG(lcHttpTransaction, "{}: delaying execution by {} (attempt {})", requestId(), delay,
              m_retryCount);
    if (!m_retryTimer)
        m_retryTimer = m_clock.createTimer();
    // The id is copied into the closure, so the log line does not need the transaction itself.
    m_retryTimer->setCallback([callback = std::move(callback), id = requestId()] {
        LOG_DEBUG(lcHttpTransaction, "{}: retry timer fired. Executing delayed transaction", id);
        callback();
    });
    record(EventType::DelayedRetry);
    m_retryTimer->start(delay);
}

bool Transaction::waitsForStartSlot() const
{
    // calculateRetryDelay raises the count before a retry is timed, so a timer running at count 0
    // belongs to another kind of wait.
    return m_retryCount == 0 && m_retryTimer && m_retryTimer->isActive();
}

void Transaction::finish(Reply reply)
{
    stopRetryTimer();
    // Data left over means that a streaming caller did not get the whole body, so the success is
    // turned into an error before the callback sees it.
    if (m_transferCallbacks.downloadRead && !reply.isError() && reply.bytesAvailable() != 0) {
        LOG_CRITICAL(lcHttpTransaction,
                     "{}: request is finished, but there is a downloadRead callback and more data "
                     "remains",
                     requestId());
        reply = Reply(m_request, Error::PartialDownloadError);
    } else {
        LOG_DEBUG(lcHttpTransaction, "{}: transaction finished, invoking client callback",
                  requestId());
    }
    // The callback must not destroy this transaction, whose members are used below. The closing
    // event is recorded after it returns, so events() does not show the end while it runs.
    m_responseCallback(reply);
    if (reply.isError()) {
        record(EventType::Fail);
        const std::string errorText
            = reply.error() ? fmt::format(" error='{:s}'", errorMessage(*reply.error())) : "";
        LOG_WARNING(lcHttpTransaction, "Request failed: {}{} http={} url={}", requestId(),
                    errorText, formatOptionalStatus(reply.statusCode()), loggableUrl(reply.url()));
    } else {
        record(EventType::Finish);
    }
    m_backendTransaction.reset();
}

void Transaction::abort()
{
    stopRetryTimer();
    if (m_backendTransaction)
        m_backendTransaction->abort();
    // Unlike in finish, the event is recorded before the callback, and the callback comes last.
    record(EventType::Abort);
    m_responseCallback(Reply(m_request, Error::OperationCanceledError));
}

void Transaction::setAuthorization(std::string_view token)
{
    m_request.setHeader(Header::authorization, fmt::format("Bearer {}", token));
    // The next send carries the new token, so the mark left by markTokenChanged no longer applies.
    m_tokenChangedInFlight = false;
}

// This only adds to the trace and holds nothing back by itself.
void Transaction::waitForToken()
{
    if (requiresToken())
        record(EventType::WaitForToken);
}

void Transaction::markTokenChanged()
{
    // An idle transaction is not marked, as no exchange is under way with the old token.
    if (m_backendTransaction && requiresToken())
        m_tokenChangedInFlight = true;
}

void Transaction::stopRetryTimer()
{
    if (m_retryTimer)
        m_retryTimer->stop();
}

void Transaction::record(EventType type)
{
    m_events.push_back({type, m_clock.wallNow()});
}

} // namespace http::detail
