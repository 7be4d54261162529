#pragma once

// The gentree listing of one entry: its record and files from a generation on. A reply that
// names any other entry, or more than one, is refused.

#include "sync_core/gentree/gentree-util.h"
#include "sync_core/job/network-job.h"

#include "entryfile/entry-id.h"

namespace qzsync::gentree {

class GetFilesJob : public NetworkJob
{
    Q_OBJECT
public:
    GetFilesJob(http::Client *client, RequestContext context, std::int64_t generation,
                entry::Id id);
    ~GetFilesJob() override;

    entry::file::Path path() const override { return entry::file::Path(m_id.toByteArray()); }
    std::string endpoint() const override;
    std::string toString() const;

    static pestd::expected<EntriesResponse, std::string>
    checkResponseEntry(pestd::expected<EntriesResponse, std::string> response, const entry::Id &id);

Q_SIGNALS:
    void downloaded(qzsync::gentree::Library library, qzsync::gentree::Entry entry,
                    std::optional<qint64> lastPurgeGeneration);

protected:
    pestd::expected<http::Request, Failure> makeRequest(std::string_view endpoint) override;
    void requestSucceeded(const http::Reply &reply) override;

private:
    std::int64_t m_generation;
    entry::Id m_id;
};

} // namespace qzsync::gentree
