/*
 * Fetches a listing of library entries in one request whose sole query item is the generation. The
 * reply is parsed as a whole: a good one is handed to listeners through downloaded() before the
 * job finishes, a bad one ends the job through fail(). The helper that logs such a reply also
 * serves the other gentree jobs here.
 */
#include "job/gentree/get-entries-job.h"

#include "sync-helpers.h"
#include "sync-log.h"

#include "http/reply.h"
#include "http/request.h"

#include <QUrlQuery>

#include <fmt/format.h>

namespace qzsync::gentree {

QString logReplyError(const std::string &error, const std::string &job, const http::Reply &reply,
                      const QByteArray &body, std::string_view call)
{
    // A URL query never reaches a log line.
    LOG_WARNING(lcSynchronizer, "Reply error '{}' for {} url: {}", error, job,
                reply.url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
    // The body excerpt goes to the debug log alone; the returned text is built from the parser's
    // error and the call name.
    LOG_DEBUG(lcSynchronizer, " - data from server: '{}'",
              replyExcerpt(body, true, 100).toStdString());
    return QString::fromStdString(fmt::format("error in {} reply: {}", call, error));
}

GetEntriesJob::GetEntriesJob(http::Client *client, RequestContext context, std::int64_t generation)
    : NetworkJob(client, std::move(context), cloudcalls::gentreeGetEntries),
      m_generation(generation)
{ }

GetEntriesJob::~GetEntriesJob() = default;

std::string GetEntriesJob::endpoint() const
{
    return cloudcalls::path(cloudcalls::gentreeGetEntries);
}

std::string GetEntriesJob::toString() const
{
    return fmt::format("GetEntriesJob(generation:{})", m_generation);
}

pestd::expected<http::Request, NetworkJob::Failure>
GetEntriesJob::makeRequest(std::string_view endpoint)
{
    http::Request request = createRequest(cloudcalls::gentreeGetEntries, endpoint);
    QUrlQuery query;
    query.addQueryItem(QString(key::generation), QString::number(m_generation));
    request.setQuery(query);
    return request;
}

void GetEntriesJob::requestSucceeded(const http::Reply &reply)
{
    // Read once and kept, since both the parser and the error log need it.
    const QByteArray body = reply.readAll();
    auto response = toEntriesResponse(body);
    if (!response) {
        fail(ErrorCode::RequestNetworkError, replyStatus(reply),
             logReplyError(response.unwrap_error_as(), toString(), reply, body, "GetEntries"));
        return;
    }
    // A mutable reference, so that the entries can be moved out instead of copied; parsed.entries
    // must not be used after the emit.
    EntriesResponse &parsed = response.unwrap_as();
    Q_EMIT downloaded(parsed.library, std::move(parsed.entries), parsed.lastPurgeGeneration);
    finish();
}

} // namespace qzsync::gentree
