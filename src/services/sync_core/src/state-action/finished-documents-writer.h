#pragma once

// The disk work of the documents whose transfers ended, on a thread of its own so that the
// sync thread goes on with the transfers of the others: each download's contents flushed,
// then moved into the library, the folders that gained an entry flushed, the dirty marker of
// a document that received files and the copy of its synced metadata written.
//
// Documents handed over while a group is being stored wait and go together in the next one.
// Their flushes then wait together and reach the disk in shared journal commits, and a folder
// that several of them changed (the library's own, for every document) is flushed once for
// the group, after all of the group's moves. Nothing of a document counts as stored before
// every flush it needs has passed: its result says which steps failed, and only a document
// whose moves and folders all reached the disk gets its dirty marker and synced copy.
//
// The library enumeration lock is held from the group's first move to its last write, as it
// was for one document. Results come back on the thread of the context object, one a
// document, in the order the documents were handed over.

#include "entryfile/entry-id.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qzsync {

class FinishedDocumentsWriter
{
public:
    struct Download
    {
        // Both absolute: the file in the download cache and its place in the library.
        QString temporary;
        QString target;
    };

    struct Document
    {
        entry::Id id;
        std::vector<Download> downloads;
        // The metadata file whose synced copy is kept once the document is stored, when its
        // bytes still have this SHA-256; no copy when the path is empty.
        QString metadataPath;
        QString syncedPath;
        QByteArray metadataHash;
    };

    struct Result
    {
        Document document;
        // The library enumeration lock could not be taken: nothing was moved.
        bool unlocked = false;
        // Per download, in order: whether it reached the disk under its target's name.
        std::vector<char> moved;
        // Folders this document changed whose flush failed.
        std::vector<QString> unflushedFolders;
    };

    // The context outlives the writer.
    FinishedDocumentsWriter(QString libraryPath, QObject *context,
                            std::function<void(const Result &)> stored);
    // Waits for the group being stored; documents not started yet are dropped.
    ~FinishedDocumentsWriter();
    FinishedDocumentsWriter(const FinishedDocumentsWriter &) = delete;
    FinishedDocumentsWriter &operator=(const FinishedDocumentsWriter &) = delete;

    void store(Document document);
    // The document is dropped when it waits, and waited for when it is being stored: after
    // this nothing of it is moved any more. Its result, if one comes, is stale.
    void withdraw(const entry::Id &id);
    // withdraw() of every document.
    void withdrawAll();

private:
    void run();
    std::vector<Result> storeGroup(std::vector<Document> group) const;
    bool moveIn(const Download &download, std::vector<QString> &folders) const;
    void keepSyncedCopies(const std::vector<const Document *> &documents) const;

    const QString m_libraryPath;
    QObject *const m_context;
    const std::function<void(const Result &)> m_stored;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Document> m_waiting;
    std::vector<entry::Id> m_storing;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace qzsync
