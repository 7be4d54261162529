#pragma once

// Fetches one document schema (or the root's) by its hash and hands it on once it matches
// the checksum that the storage service sent.

#include "sync_core/job/network-job.h"

#include "entryfile/entry-id.h"

namespace qzsync {

class DownloadSchemaJob : public NetworkJob
{
    Q_OBJECT
public:
    DownloadSchemaJob(http::Client *client, RequestContext context, const QByteArray &hexHash,
                      entry::Id id);
    ~DownloadSchemaJob() override;

    entry::file::Path path() const override { return entry::file::Path(m_id.toByteArray()); }
    std::string endpoint() const override;
    const entry::Id &id() const { return m_id; }
    bool usesCache() const { return m_useCache; }

Q_SIGNALS:
    void downloaded(QByteArray content);

protected:
    pestd::expected<http::Request, Failure> makeRequest(std::string_view endpoint) override;
    void requestSucceeded(const http::Reply &reply) override;
    void requestFailed(const http::Reply &reply) override;

private:
    entry::Id m_id;
    bool m_useCache = true;
};

} // namespace qzsync
