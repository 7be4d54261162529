#pragma once

// The sync1_5 check of one entry's file hashes (or the whole library's, entry "."): the cloud
// answers with those it lacks. A request holds a bounded number of hashes, so the caller
// starts another job when addFile refuses.

#include "job/download-missing-hashes-job.h"
#include "shared/enum-names.h"
#include "sync_core/hash.h"

#include "entryfile/entry-id.h"

#include <QSet>
#include <QString>

namespace qzsync {

#define QZ_SYNC_REASON_FOR_REQUEST_LIST(X) X(Other, 0) X(Logout, 1) X(Archive, 2)
// moc cannot expand the enumerator list.
#ifndef Q_MOC_RUN
enum class ReasonForRequest : std::int32_t { QZ_SYNC_REASON_FOR_REQUEST_LIST(QZ_ENUMERATOR) };
QZ_ENUM_NAMES(ReasonForRequest, QZ_SYNC_REASON_FOR_REQUEST_LIST)
#else
enum class ReasonForRequest : std::int32_t;
#endif

class CheckMissingFilesJob : public NetworkJob
{
    Q_OBJECT
public:
    static constexpr int kMaxFiles = 500;

    CheckMissingFilesJob(http::Client *client, RequestContext context, entry::Id entryId,
                         ReasonForRequest reason);
    ~CheckMissingFilesJob() override;

    entry::file::Path path() const override { return entry::file::Path(m_entryId.toByteArray()); }
    std::string endpoint() const override { return cloudcalls::path(cloudcalls::syncCheckFiles); }

    // False, adding nothing, once the job is full; a hash already held is absorbed.
    bool addFile(const QString &hexHash);
    bool addFile(const Hash &hash);
    bool isFull() const { return fileCount() >= kMaxFiles; }
    int fileCount() const { return static_cast<int>(m_files.size()); }
    const entry::Id &entryId() const { return m_entryId; }

Q_SIGNALS:
    void missingHashesDownloaded(qzsync::ByteArraySet missingHashes, entry::Id entryId,
                                 quint64 jobId);

protected:
    pestd::expected<http::Request, Failure> makeRequest(std::string_view endpoint) override;
    void requestSucceeded(const http::Reply &reply) override;

private:
    entry::Id m_entryId;
    ReasonForRequest m_reason;
    QSet<QString> m_files;
};

} // namespace qzsync
