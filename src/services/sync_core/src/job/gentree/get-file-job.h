#pragma once

// Downloads one gentree file by its SHA-256. Everything but the shape of the request (the
// endpoint, the hash as a query item, the "qz-path" header) is the blob download's: streaming,
// resume, checksum and hash checks, retries and removal of a broken file.

#include "sync_core/job/download-blob-job.h"

#include <string>

namespace qzsync::gentree {

class GetFileJob : public DownloadBlobJob
{
    Q_OBJECT
public:
    GetFileJob(http::Client *client, RequestContext context, const QByteArray &hexHash,
               entry::file::Path path, std::uint64_t bytesTotal, QString destination);
    GetFileJob(http::Client *client, RequestContext context, const std::optional<Hash> &hash,
               entry::file::Path path, std::uint64_t bytesTotal, QString destination);
    ~GetFileJob() override;

    std::string endpoint() const override;
    std::string toString() const;

protected:
    const cloudcalls::Endpoint &downloadCall() const override { return cloudcalls::gentreeGetFile; }
    pestd::expected<http::Request, Failure> makeRequest(std::string_view endpoint) override;
    void requestSucceeded(const http::Reply &reply) override;
    void requestFailed(const http::Reply &reply) override;
};

} // namespace qzsync::gentree
