#pragma once

// A blob download that takes the blob from what the running sync already holds: a copy of a
// file that holds it when there is one (checked against the name), else the bytes from the
// cloud, once, while the other downloads of the same blob in the sync wait for them.

#include "sync_core/job/download-blob-job.h"

#include <QFuture>

#include <memory>

namespace qzsync {

class RunContent;

class SharedBlobDownloadJob : public DownloadBlobJob
{
    Q_OBJECT
public:
    SharedBlobDownloadJob(http::Client *client, RequestContext context, const QByteArray &hexHash,
                          entry::file::Path path, std::uint64_t bytesTotal, QString destination,
                          std::weak_ptr<RunContent> content);
    ~SharedBlobDownloadJob() override;

    void execute() override;
    void finish() override;
    // It fetches the bytes itself, rather than waiting for another download of them.
    bool fetches() const { return m_claimed; }

public Q_SLOTS:
    void abort() override;

protected:
    void fail(ErrorCode code, int domainError, const QVariant &details) override;

private:
    void start();
    // Makes the destination anew beside the sync thread, then sends the request.
    void prepareAndDownload();
    void releaseClaim();

    std::weak_ptr<RunContent> m_content;
    bool m_claimed = false;
    // Waits for another download of the same bytes.
    bool m_waiting = false;
    QFuture<bool> m_preparation;
};

} // namespace qzsync
