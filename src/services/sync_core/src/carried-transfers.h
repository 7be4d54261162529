#pragma once

// Blob transfers that a batch left to go on after it: their documents wait for a later batch.
// An upload keeps its bytes on the wire; the later batch's upload of the same blob joins it
// (the request client sends identical uploads once) instead of starting again, and publishes
// the document once the blob is in the cloud. A download keeps writing its file in the
// download cache, which the batches' cleanups leave it; the later batch's download of the
// same blob waits for it and copies the file, checked against the name as any copy is,
// instead of fetching the bytes again. Lives with the engine, across batches and syncs, on
// the sync thread.

#include "entryfile/entry-id.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace qzsync {

class DownloadBlobJob;
class NetworkJob;
class RunContent;

class CarriedTransfers : public QObject
{
    Q_OBJECT
public:
    // content: the running sync's content, if a sync runs; it learns of each delivered blob.
    explicit CarriedTransfers(std::function<std::shared_ptr<RunContent>()> content);
    // What still goes is stopped: nobody would publish it.
    ~CarriedTransfers() override;

    // A running upload, handed over by its batch with nothing of the batch connected to it.
    void carry(std::shared_ptr<NetworkJob> job);
    // A running download of a blob that the running sync's content holds no file of.
    void carryDownload(std::shared_ptr<DownloadBlobJob> job);
    bool isEmpty() const { return m_jobs.empty(); }
    void abortAll();
    // A blob in the cloud that a later batch is to publish.
    void keepDelivered(const QByteArray &hexName) { m_delivered.insert(hexName); }
    // A new sync's content learns of the blobs delivered meanwhile, and of those being
    // fetched: its own downloads of them wait.
    void tell(const std::shared_ptr<RunContent> &content);
    // The files of the download cache that a cleanup leaves: those being written, and those
    // fetched for a batch still to come.
    bool keeps(const QString &path) const;
    bool keepsAnyFile() const { return !m_fetching.isEmpty() || !m_fetched.isEmpty(); }
    // The sync that was to publish them has ended.
    void forgetDelivered()
    {
        m_delivered.clear();
        m_fetched.clear();
        m_ended.clear();
    }
    // Called once, from the event loop, when the last upload still going has ended (at
    // once when none goes), with the documents whose uploads ended since the last call.
    void whenAllEnded(std::function<void(std::vector<entry::Id>)> ended);

private:
    void drop(const NetworkJob *job);
    void maybeAllEnded();
    void endFetch(const QByteArray &hexName, bool fetched);

    struct Fetch
    {
        QString file;
        // The content whose downloads of the blob wait for this one, if not its own.
        std::weak_ptr<RunContent> claimedIn;
    };

    std::function<std::shared_ptr<RunContent>()> m_content;
    std::vector<std::shared_ptr<NetworkJob>> m_jobs;
    QSet<QByteArray> m_delivered;
    QHash<QByteArray, Fetch> m_fetching;
    // By the blob's name: the file that holds it.
    QHash<QByteArray, QString> m_fetched;
    std::vector<entry::Id> m_ended;
    std::function<void(std::vector<entry::Id>)> m_whenAllEnded;
};

} // namespace qzsync
