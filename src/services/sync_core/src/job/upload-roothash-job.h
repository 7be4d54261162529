#pragma once

// The sync1_5 publication of a new root hash at the end of a batch. The cloud takes it only
// while its generation is still the one the batch read (412 otherwise) and answers with the
// new generation.

#include "sync_core/job/network-job.h"

#include <cstdint>

namespace qzsync {

class UploadRootHashJob : public NetworkJob
{
    Q_OBJECT
public:
    UploadRootHashJob(http::Client *client, RequestContext context, const QByteArray &hexHash,
                      std::int64_t generation, bool broadcast);
    ~UploadRootHashJob() override;

    entry::file::Path path() const override { return entry::file::Path("."); }
    qint64 bytesTotal() const override { return hash().size(); }
    std::string endpoint() const override { return cloudcalls::path(cloudcalls::syncPutRoot); }

Q_SIGNALS:
    void uploaded(qint64 generation);

protected:
    pestd::expected<http::Request, Failure> makeRequest(std::string_view endpoint) override;
    void requestSucceeded(const http::Reply &reply) override;

private:
    std::int64_t m_generation;
    bool m_broadcast;
};

} // namespace qzsync
