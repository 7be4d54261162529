/*
 * Sends one delete request that names the entry and the generation the caller knew, and emits the
 * id once the request succeeds. Both values are fixed at construction, so a caller that learns of
 * a newer generation needs a new job.
 */
#include "job/gentree/delete-entry-job.h"

#include "sync_core/gentree/gentree-util.h"

#include "http/request.h"

#include <QJsonObject>

#include <fmt/format.h>

namespace qzsync::gentree {

// The base class gets the call's constant where the schema and session jobs pass a content hash,
// so hash() does not describe the entry here.
DeleteEntryJob::DeleteEntryJob(http::Client *client, RequestContext context, entry::Id id,
                               std::int64_t currentGeneration)
    : NetworkJob(client, std::move(context), cloudcalls::gentreeDeleteEntry),
      m_id(std::move(id)),
      m_currentGeneration(currentGeneration)
{ }

DeleteEntryJob::~DeleteEntryJob() = default;

std::string DeleteEntryJob::endpoint() const
{
    return cloudcalls::path(cloudcalls::gentreeDeleteEntry);
}

std::string DeleteEntryJob::toString() const
{
    return fmt::format("DeleteEntry(uuid:{}, currentGeneration:{})",
                       m_id.toByteArray().toStdString(), m_currentGeneration);
}

pestd::expected<http::Request, NetworkJob::Failure>
DeleteEntryJob::makeRequest(std::string_view endpoint)
{
    http::Request request = createRequest(cloudcalls::gentreeDeleteEntry, endpoint);
    // The cast selects QJsonValue's 64-bit integer constructor; on platforms where std::int64_t is
    // long, the plain value would be ambiguous.
    request.setJsonPayload(QJsonObject {{key::uuid, QString::fromUtf8(m_id.toByteArray())},
                                        {key::preEntryGeneration, qint64(m_currentGeneration)}},
                           QJsonDocument::Indented);
    request.setHeader(http::Header::qzPath, m_id.toByteArray().toStdString());
    return request;
}

void DeleteEntryJob::requestSucceeded(const http::Reply &)
{
    // Only the status counts; the body is not read.
    Q_EMIT entryDeleted(m_id);
    finish();
}

} // namespace qzsync::gentree
