#pragma once

// A blob upload that the running sync sends once: a blob it uploaded already in an earlier
// document or batch is in the cloud, so the upload counts as done without a request. Only
// for plain uploads: one that tells the cloud more (a parent, a recovery) is always sent.

#include "sync_core/job/upload-blob-job.h"

#include <memory>

namespace qzsync {

class RunContent;

class SharedBlobUploadJob : public UploadBlobJob
{
    Q_OBJECT
public:
    SharedBlobUploadJob(http::Client *client, RequestContext context, const QByteArray &hexHash,
                        entry::file::Path path, qint64 size, QString localPath,
                        std::weak_ptr<RunContent> content);
    ~SharedBlobUploadJob() override;

    void execute() override;
    void finish() override;

private:
    void start();

    std::weak_ptr<RunContent> m_content;
    bool m_sent = false;
};

} // namespace qzsync
