#pragma once

// Blob uploads that a batch left to go on after it: their documents wait for a later batch,
// which publishes them once the blob is in the cloud. Such an upload keeps its bytes on the
// wire; the later batch's upload of the same blob joins it (the request client sends
// identical uploads once) instead of starting again. Lives with the engine, across batches
// and syncs, on the sync thread.

#include "entryfile/entry-id.h"

#include <QByteArray>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

namespace qzsync {

class NetworkJob;
class RunContent;

class CarriedUploads : public QObject
{
    Q_OBJECT
public:
    // content: the running sync's content, if a sync runs; it learns of each delivered blob.
    explicit CarriedUploads(std::function<std::shared_ptr<RunContent>()> content);
    // What still goes is stopped: nobody would publish it.
    ~CarriedUploads() override;

    // A running upload, handed over by its batch with nothing of the batch connected to it.
    void carry(std::shared_ptr<NetworkJob> job);
    bool isEmpty() const { return m_jobs.empty(); }
    void abortAll();
    // A blob in the cloud that a later batch is to publish.
    void keepDelivered(const QByteArray &hexName) { m_delivered.insert(hexName); }
    // A new sync's content learns of the blobs delivered meanwhile.
    void tell(RunContent &content) const;
    // The sync that was to publish them has ended.
    void forgetDelivered()
    {
        m_delivered.clear();
        m_ended.clear();
    }
    // Called once, from the event loop, when the last upload still going has ended (at
    // once when none goes), with the documents whose uploads ended since the last call.
    void whenAllEnded(std::function<void(std::vector<entry::Id>)> ended);

private:
    void drop(const NetworkJob *job);
    void maybeAllEnded();

    std::function<std::shared_ptr<RunContent>()> m_content;
    std::vector<std::shared_ptr<NetworkJob>> m_jobs;
    QSet<QByteArray> m_delivered;
    std::vector<entry::Id> m_ended;
    std::function<void(std::vector<entry::Id>)> m_whenAllEnded;
};

} // namespace qzsync
