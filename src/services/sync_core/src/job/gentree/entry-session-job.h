#pragma once

// One gentree entry session: it announces a document's file operations with the generation
// this device last saw and the document's new hash, and while the cloud holds the session
// open it runs the document's file uploads inside it. The upload that completes the session
// brings the library's new generation, which becomes the entry's.

#include "job/gentree/put-file-job.h"
#include "sync_core/job/network-job.h"

#include "entryfile/entry-id.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qzsync {
class NetworkWorker;
}

namespace qzsync::gentree {

class EntrySessionJob : public NetworkJob
{
    Q_OBJECT
public:
    enum class OperationType : std::int32_t { Create = 0, Update = 1, Delete = 2 };

    struct Operation
    {
        OperationType type = OperationType::Create;
        QByteArray hash;
        QByteArray path;
        std::int64_t sizeBytes = 0;
    };

    EntrySessionJob(http::Client *client, RequestContext context, entry::Id id,
                    const QByteArray &postEntryHash, std::int64_t preEntryGeneration,
                    NetworkWorker *worker);
    EntrySessionJob(http::Client *client, RequestContext context, entry::Id id,
                    const std::optional<Hash> &postEntryHash, std::int64_t preEntryGeneration,
                    NetworkWorker *worker);
    ~EntrySessionJob() override;

    entry::file::Path path() const override { return entry::file::Path(m_id.toByteArray()); }
    std::string endpoint() const override;
    std::string toString() const;

    void addCreateOperation(const std::shared_ptr<PutFileJob> &job);
    void addUpdateOperation(const std::shared_ptr<PutFileJob> &job);
    void addFileOperation(OperationType type, const std::shared_ptr<PutFileJob> &job);
    void addDeleteOperation(const QByteArray &path);
    bool hasOperations() const { return !m_operations.empty(); }
    const std::vector<Operation> &operations() const { return m_operations; }
    void setCompletedGeneration(std::int64_t generation) { m_completedGeneration = generation; }

public Q_SLOTS:
    void onChildJobFinished(qzsync::gentree::PutFileJob *job);

Q_SIGNALS:
    void sessionComplete(std::int64_t generation);

protected:
    pestd::expected<http::Request, Failure> makeRequest(std::string_view endpoint) override;
    void requestSucceeded(const http::Reply &reply) override;

private:
    entry::Id m_id;
    std::int64_t m_preEntryGeneration;
    NetworkWorker *m_worker;
    std::vector<Operation> m_operations;
    // In the order they were added; each once.
    std::vector<std::shared_ptr<PutFileJob>> m_childJobs;
    std::set<const PutFileJob *> m_finishedChildren;
    std::optional<std::int64_t> m_completedGeneration;
};

} // namespace qzsync::gentree
