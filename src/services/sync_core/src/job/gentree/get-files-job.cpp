/*
 * Asks for the files of a single entry at a given generation and accepts a reply only if it holds
 * exactly that entry. It shares the response parser and the error logging with the listing of all
 * entries, and puts checkResponseEntry() between parsing and use. A parse error and a mismatched
 * reply therefore end in the same failure, and listeners of downloaded() get one entry, not a
 * list.
 */
#include "sync_core/job/gentree/get-files-job.h"

#include "job/gentree/get-entries-job.h"
#include "sync-helpers.h"

#include "http/reply.h"
#include "http/request.h"

#include <QUrlQuery>

#include <fmt/format.h>

namespace qzsync::gentree {

GetFilesJob::GetFilesJob(http::Client *client, RequestContext context, std::int64_t generation,
                         entry::Id id)
    : NetworkJob(client, std::move(context), cloudcalls::gentreeGetFiles),
      m_generation(generation),
      m_id(std::move(id))
{ }

GetFilesJob::~GetFilesJob() = default;

std::string GetFilesJob::endpoint() const
{
    return cloudcalls::path(cloudcalls::gentreeGetFiles);
}

std::string GetFilesJob::toString() const
{
    return fmt::format("GetFiles(generation:{} entryId:{})", m_generation,
                       m_id.toByteArray().toStdString());
}

// Passes a parse error through untouched, so the caller has one result to test for both kinds of
// trouble. A parsed response comes back whole if it passes, or is replaced by an error text.
pestd::expected<EntriesResponse, std::string>
GetFilesJob::checkResponseEntry(pestd::expected<EntriesResponse, std::string> response,
                                const entry::Id &id)
{
    if (!response)
        return response;
    const auto &entries = response.unwrap_as().entries;
    // An empty list is an error too: it gives "expected exactly one entry, got 0". This test must
    // stay ahead of the ID comparison, which calls front() and needs an element.
    if (entries.size() != 1)
        return pestd::make_unexpected(
            fmt::format("expected exactly one entry, got {}", entries.size()));
    if (entries.front().id != id.toByteArray())
        return pestd::make_unexpected(fmt::format("entry ID mismatch, expected {}, got {}",
                                                  id.toByteArray().toStdString(),
                                                  entries.front().id.toStdString()));
    return response;
}

pestd::expected<http::Request, NetworkJob::Failure>
GetFilesJob::makeRequest(std::string_view endpoint)
{
    http::Request request = createRequest(cloudcalls::gentreeGetFiles, endpoint);
    QUrlQuery query;
    query.addQueryItem(QString(key::generation), QString::number(m_generation));
    query.addQueryItem(QString(key::entryUuid), QString::fromUtf8(m_id.toByteArray()));
    request.setQuery(query);
    // The entry ID stands in for a file path in this header, as the request concerns a whole
    // entry.
    request.setHeader(http::Header::qzPath, m_id.toByteArray().toStdString());
    return request;
}

void GetFilesJob::requestSucceeded(const http::Reply &reply)
{
    const QByteArray body = reply.readAll();
    auto response = checkResponseEntry(toEntriesResponse(body), m_id);
    if (!response) {
        fail(ErrorCode::RequestNetworkError, replyStatus(reply),
             logReplyError(response.unwrap_error_as(), toString(), reply, body, "GetFiles"));
        return;
    }
    // front() is valid here because checkResponseEntry() has let through exactly one entry.
    EntriesResponse &parsed = response.unwrap_as();
    Q_EMIT downloaded(parsed.library, std::move(parsed.entries.front()),
                      parsed.lastPurgeGeneration);
    finish();
}

} // namespace qzsync::gentree
