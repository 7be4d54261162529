#pragma once

// Uploads one local file to the sync1_5 blob store under its SHA-256, with the CRC-32C of
// the whole file in "x-goog-hash"; identical uploads in flight share one request.

#include "sync_core/job/network-job.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>

class File;

namespace qzsync {

class UploadBlobJob : public NetworkJob
{
    Q_OBJECT
public:
    UploadBlobJob(http::Client *client, RequestContext context, const QByteArray &hexHash,
                  entry::file::Path path, qint64 size, QString localPath,
                  const std::string &parentHash);
    UploadBlobJob(http::Client *client, RequestContext context, const std::optional<Hash> &hash,
                  entry::file::Path path, qint64 size, QString localPath,
                  const std::optional<Hash> &parentHash);
    ~UploadBlobJob() override;

    entry::file::Path path() const override { return m_path; }
    qint64 bytesTotal() const override { return m_size; }
    std::string endpoint() const override;

    void setRecoveredEmptyHash(bool recovered) { m_recoveredEmptyHash = recovered; }
    void setRecoveredMissingHash(bool recovered) { m_recoveredMissingHash = recovered; }

    // The cloud's answer to a body whose checksum did not match its header.
    static bool isChecksumError(int status, const QByteArray &body);

public Q_SLOTS:
    void abort() override;

protected:
    // The call that stores the blob: sync1_5's, or gentree's for a file of an entry session.
    virtual const cloudcalls::Endpoint &uploadCall() const { return cloudcalls::syncPutFile; }
    pestd::expected<http::Request, Failure> makeRequest(std::string_view endpoint) override;
    void dispatchRequest(http::Request request) override;
    void requestSucceeded(const http::Reply &reply) override;
    void requestFailed(const http::Reply &reply) override;
    void fail(ErrorCode code, int domainError, const QVariant &details) override;

private:
    void closeFile();

    entry::file::Path m_path;
    QString m_localPath;
    std::optional<std::string> m_parentHash;
    std::shared_ptr<File> m_file;
    bool m_recoveredEmptyHash = false;
    bool m_recoveredMissingHash = false;
    qint64 m_size;
};

} // namespace qzsync
