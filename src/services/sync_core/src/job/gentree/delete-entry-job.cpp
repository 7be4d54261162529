#include "job/gentree/delete-entry-job.h"

#include "sync_core/gentree/gentree-util.h"

#include "http/request.h"

#include <QJsonObject>

#include <fmt/format.h>

namespace qzsync::gentree {
namespace {

const std::string kDeleteEntryEndpoint = fmt::format("{}{}", "/gentree/v1/", "DeleteEntry");

} // namespace

DeleteEntryJob::DeleteEntryJob(http::Client *client, RequestContext context, entry::Id id,
                               std::int64_t currentGeneration)
    : NetworkJob(client, std::move(context), QByteArray::fromStdString(kDeleteEntryEndpoint)),
      m_id(std::move(id)),
      m_currentGeneration(currentGeneration)
{ }

DeleteEntryJob::~DeleteEntryJob() = default;

std::string DeleteEntryJob::endpoint() const
{
    return kDeleteEntryEndpoint;
}

std::string DeleteEntryJob::toString() const
{
    return fmt::format("DeleteEntry(uuid:{}, currentGeneration:{})",
                       m_id.toByteArray().toStdString(), m_currentGeneration);
}

pestd::expected<http::Request, NetworkJob::Failure>
DeleteEntryJob::makeRequest(std::string_view endpoint)
{
    http::Request request = createRequest(http::RequestMethod::Post, endpoint);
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
