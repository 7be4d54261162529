#pragma once

// The sync1_5 read of the library's root hash at the start of a batch. The same reply carries
// the cloud's directives for the client (HTTP/2, parallel jobs, schema version, the policy
// for deleted immutable files); values outside their range are dropped here, so the engine
// only ever sees usable ones.

#include "sync_core/job/network-job.h"
#include "sync_core/sync-values.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>

namespace qzsync {

class DownloadRootHashJob : public NetworkJob
{
    Q_OBJECT
public:
    struct RootHashSpec
    {
        std::int64_t generation = 0;
        // Hex text; empty while the account has no root.
        QByteArray hash;
        bool hasMissingHashes = false;
        std::optional<std::int32_t> schemaVersion;
        std::optional<bool> disableHTTP2;
        std::optional<std::int32_t> maxNetworkJobs;
        std::optional<DeletedImmutableAction> deletedImmutableAction;

        std::string toString() const;
        bool operator==(const RootHashSpec &) const = default;
    };

    DownloadRootHashJob(http::Client *client, RequestContext context);
    ~DownloadRootHashJob() override;

    entry::file::Path path() const override { return entry::file::Path("."); }
    std::string endpoint() const override { return cloudcalls::path(cloudcalls::syncGetRoot); }

    // The reply body read into a root; a null document is the parser's error.
    static pestd::expected<RootHashSpec, QJsonParseError> parseRootReply(const QByteArray &body);

Q_SIGNALS:
    void rootHashDownloaded(qzsync::DownloadRootHashJob::RootHashSpec root);

protected:
    pestd::expected<http::Request, Failure> makeRequest(std::string_view endpoint) override;
    void requestSucceeded(const http::Reply &reply) override;
    void requestFailed(const http::Reply &reply) override;
};

} // namespace qzsync

Q_DECLARE_METATYPE(qzsync::DownloadRootHashJob::RootHashSpec)
