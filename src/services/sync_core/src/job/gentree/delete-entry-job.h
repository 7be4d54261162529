#pragma once

// Removes a whole entry from the gentree library, guarded by the generation this device last
// saw of it, so that a change made elsewhere since is never deleted unseen.

#include "sync_core/job/network-job.h"

#include "entryfile/entry-id.h"

#include <cstdint>
#include <string>

namespace qzsync::gentree {

class DeleteEntryJob : public NetworkJob
{
    Q_OBJECT
public:
    DeleteEntryJob(http::Client *client, RequestContext context, entry::Id id,
                   std::int64_t currentGeneration);
    ~DeleteEntryJob() override;

    entry::file::Path path() const override { return entry::file::Path(m_id.toByteArray()); }
    std::string endpoint() const override;
    std::string toString() const;

Q_SIGNALS:
    void entryDeleted(entry::Id entryId);

protected:
    pestd::expected<http::Request, Failure> makeRequest(std::string_view endpoint) override;
    void requestSucceeded(const http::Reply &reply) override;

private:
    entry::Id m_id;
    std::int64_t m_currentGeneration;
};

} // namespace qzsync::gentree
