#pragma once

// Uploads one file inside an open gentree entry session: the blob upload pointed at the
// session's endpoint. The reply tells whether this file was the last the session waited for.

#include "sync_core/job/upload-blob-job.h"

#include <cstdint>
#include <string>

namespace qzsync::gentree {

class PutFileJob : public UploadBlobJob
{
    Q_OBJECT
public:
    PutFileJob(http::Client *client, RequestContext context, const QByteArray &hexHash,
               entry::file::Path path, qint64 size, QString localPath,
               const std::string &parentHash);
    PutFileJob(http::Client *client, RequestContext context, const std::optional<Hash> &hash,
               entry::file::Path path, qint64 size, QString localPath,
               const std::optional<Hash> &parentHash);
    ~PutFileJob() override;

    std::string endpoint() const override;
    std::string toString() const;

    const QByteArray &sessionId() const { return m_sessionId; }
    void setSessionId(const QByteArray &id) { m_sessionId = id; }

Q_SIGNALS:
    void sessionComplete(std::int64_t generation);

protected:
    const cloudcalls::Endpoint &uploadCall() const override { return cloudcalls::gentreePutFile; }
    pestd::expected<http::Request, Failure> makeRequest(std::string_view endpoint) override;
    // One request per job, never merged with an equal one: each names its own session.
    void dispatchRequest(http::Request request) override
    {
        NetworkJob::dispatchRequest(std::move(request));
    }
    void requestSucceeded(const http::Reply &reply) override;

private:
    QByteArray m_sessionId;
};

} // namespace qzsync::gentree
