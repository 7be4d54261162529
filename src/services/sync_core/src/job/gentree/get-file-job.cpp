/*
 * Turns the generic blob download into a gentree file request. The base class builds the request,
 * and makeRequest() then adds the query and the path header to it; both outcomes of the reply go
 * back to the base class unchanged. Both constructors pass their arguments straight on, so the
 * hash, path and size used here are read back through the base's accessors.
 */
#include "job/gentree/get-file-job.h"

#include "sync_core/gentree/gentree-util.h"

#include "http/request.h"

#include <QUrlQuery>

#include <fmt/format.h>

namespace qzsync::gentree {

GetFileJob::GetFileJob(http::Client *client, RequestContext context, const QByteArray &hexHash,
                       entry::file::Path path, std::uint64_t bytesTotal, QString destination)
    : DownloadBlobJob(client, std::move(context), hexHash, std::move(path), bytesTotal,
                      std::move(destination))
{ }

GetFileJob::GetFileJob(http::Client *client, RequestContext context,
                       const std::optional<Hash> &hash, entry::file::Path path,
                       std::uint64_t bytesTotal, QString destination)
    : DownloadBlobJob(client, std::move(context), hash, std::move(path), bytesTotal,
                      std::move(destination))
{ }

GetFileJob::~GetFileJob() = default;

// run() asks for this path on each attempt and hands it to makeRequest().
std::string GetFileJob::endpoint() const
{
    return cloudcalls::path(cloudcalls::gentreeGetFile);
}

std::string GetFileJob::toString() const
{
    return fmt::format("GetFileJob(localPath:{} hash:{} size:{})", path().toStringView(),
                       hash().toStdString(), bytesTotal());
}

pestd::expected<http::Request, NetworkJob::Failure>
GetFileJob::makeRequest(std::string_view endpoint)
{
    // The base goes first because its request is the one extended below; if it could not build
    // one, its failure is returned as it is and run() reports it.
    auto request = DownloadBlobJob::makeRequest(endpoint);
    if (!request)
        return request;
    // The hash travels as the one query item, so every attempt (a resumed one too) names it
    // the same way.
    QUrlQuery query;
    query.addQueryItem(QString(key::fileHash), QString::fromLatin1(hash()));
    request->setQuery(query);
    request->setHeader(http::Header::qzPath, path().toStringView());
    return request;
}

void GetFileJob::requestSucceeded(const http::Reply &reply)
{
    DownloadBlobJob::requestSucceeded(reply);
}

void GetFileJob::requestFailed(const http::Reply &reply)
{
    DownloadBlobJob::requestFailed(reply);
}

} // namespace qzsync::gentree
