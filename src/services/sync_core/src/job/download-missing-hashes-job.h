#pragma once

// The sync1_5 question for the blobs that the cloud lacks although its schemas name them: the
// cloud's own list for the whole library, answered as one set of hex hash texts.

#include "sync-helpers.h"
#include "sync_core/job/network-job.h"

#include "entryfile/entry-id.h"

#include <QStringView>

#include <string_view>

namespace qzsync {

class DownloadMissingHashesJob : public NetworkJob
{
    Q_OBJECT
public:
    DownloadMissingHashesJob(http::Client *client, RequestContext context);
    ~DownloadMissingHashesJob() override;

    entry::file::Path path() const override { return entry::file::Path("."); }
    std::string endpoint() const override { return cloudcalls::path(cloudcalls::syncMissing); }

Q_SIGNALS:
    void missingHashesDownloaded(qzsync::ByteArraySet missingHashes, entry::Id entryId,
                                 quint64 jobId);

protected:
    pestd::expected<http::Request, Failure> makeRequest(std::string_view endpoint) override;
    void requestSucceeded(const http::Reply &reply) override;
};

struct MissingHashesReplyTexts
{
    QStringView key;
    std::string_view checksumWarning;
    std::string_view parseWarning;
};

// The answer of either missing-hashes job. A bad checksum is only reported: the worst that
// follows from a corrupt list is a needless upload.
pestd::expected<ByteArraySet, QJsonParseError>
readMissingHashesReply(const http::Reply &reply, const MissingHashesReplyTexts &texts);

} // namespace qzsync

Q_DECLARE_METATYPE(qzsync::ByteArraySet)
