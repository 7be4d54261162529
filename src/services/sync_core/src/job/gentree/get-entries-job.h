#pragma once

// The gentree listing of the library's entries from a generation on. The parsed records are
// handed on unchanged; the job keeps nothing.

#include "sync_core/job/network-job.h"

#include "sync_core/gentree/gentree-util.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qzsync::gentree {

class GetEntriesJob : public NetworkJob
{
    Q_OBJECT
public:
    GetEntriesJob(http::Client *client, RequestContext context, std::int64_t generation);
    ~GetEntriesJob() override;

    entry::file::Path path() const override { return entry::file::Path("."); }
    std::string endpoint() const override;
    std::string toString() const;

Q_SIGNALS:
    void downloaded(qzsync::gentree::Library library, std::vector<qzsync::gentree::Entry> entries,
                    std::optional<std::int64_t> lastPurgeGeneration);

protected:
    pestd::expected<http::Request, Failure> makeRequest(std::string_view endpoint) override;
    void requestSucceeded(const http::Reply &reply) override;

private:
    std::int64_t m_generation;
};

// Logs a reply that did not parse (its excerpt sanitised, the URL without its query) and
// gives the failure's details, "error in <call> reply: <text>".
QString logReplyError(const std::string &error, const std::string &job, const http::Reply &reply,
                      const QByteArray &body, std::string_view call);

} // namespace qzsync::gentree
