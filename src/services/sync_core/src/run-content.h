#pragma once

// What one sync (all its batches, under one sync id) already holds of the cloud's content, so
// that each thing crosses the network once:
//  - schema texts it read, by name: a later batch that finds the same name under the same
//    root generation takes the text from here instead of asking for it again;
//  - files that hold a blob, by the blob's SHA-256 name: files this sync downloaded (in the
//    download cache, then wherever they were moved) and files of the library whose local hash
//    says they hold it. A download of such a blob is a local copy, checked against the name
//    before it counts; a copy that no longer matches is dropped and the blob fetched;
//  - the blobs being fetched or sent right now: a second job for the same name waits for the
//    first instead of moving the same bytes beside it;
//  - the blobs this sync uploaded: the cloud holds them from then on;
//  - the Server side that each schema read gave its node, once checked against its name: a
//    later batch applies it instead of parsing the text again (every batch of a download
//    passes by every document that is still to come);
//  - the documents whose Server hash a batch checked against their files' hashes, with those
//    hashes: a later batch that finds the same ones knows the answer without the digest;
//  - documents that a batch found unchanged since their last sync, by the hash they had:
//    a later batch that finds them at the same hash, the cloud's too, takes them as they are
//    without reading their files again. What changes a document during a sync comes with a
//    request for a sync, and a sync asked for during another starts from nothing known;
//  - the top level of the library's folder, read whole by the first batch and, in each later
//    one, again only for the documents that the batches before it locked.
// Lives on the sync thread, as the jobs do.

#include "path-ordered-notes.h"
#include "sync_core/local-tree-builder.h"
#include "sync_core/node-hash.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qzsync {

class RunContent
{
public:
    // A new batch read the root at this generation. Another device's publication since the
    // last batch ended makes the schemas read before it stale: they are forgotten.
    void beginBatch(qint64 generation);
    // The generation this device's tree has at a batch's end (its own publication included).
    void endBatch(qint64 generation);

    std::optional<QByteArray> schema(const QByteArray &hexName) const;
    void keepSchema(const QByteArray &hexName, const QByteArray &text);
    // The text under that name is no longer known: read wrong, or replaced by an upload.
    void forgetSchema(const QByteArray &hexName);

    // What a schema, read and checked, gave the Server side of its node: the node's own hash
    // and hints, and its children's (documents of the root, files of a document).
    struct ServerSide
    {
        struct Child
        {
            QByteArray path;
            NodeHash hash;
            qint32 hints = 0;
            std::optional<quint64> schemaChildCount;
        };
        NodeHash hash;
        qint32 hints = 0;
        // In the order of their paths, as the nodes are.
        std::vector<Child> children;
    };
    const ServerSide *serverSide(const QByteArray &hexName) const;
    // The same, held for a step that applies it later: the root's side lists every document
    // of the library, and a copy of it for each batch would cost a count on each one's path
    // and hash.
    std::shared_ptr<const ServerSide> sharedServerSide(const QByteArray &hexName) const;
    void keepServerSide(const QByteArray &hexName, ServerSide side);
    // The build step of a batch ended with its nodes made of the sides as they are now.
    void noteSidesApplied() { m_sidesApplied = m_sidesKept; }
    // No side the last build step applied has gone or changed since.
    bool sidesAppliedStillKept() const { return m_sidesApplied == m_sidesKept; }

    // A document's Server hash that a batch found to be what its files' Server hashes make, in
    // the hash-of-hashes scheme, where nothing but those hashes and their order takes part.
    // Every document already synced comes to that check again in each batch of the sync; one
    // with the same hash over the same files' hashes would give the same answer.
    void noteServerHashChecked(const EntryNode &entry);
    bool serverHashCheckedBefore(const EntryNode &entry) const;

    // A file that should hold the blob of that name; only checked when it is copied.
    void noteFile(const QByteArray &hexName, const QString &path);
    // Whether the files of a document at that hash are to be noted: false when they were,
    // at the same hash, earlier in this sync. An empty hash is always noted again.
    bool noteDocumentContent(const QByteArray &id, QByteArrayView hash);
    // A file noted before is being moved on another thread: until noteMoved it is under one
    // name or the other, and a copy looks under both.
    void noteMoving(const QString &from, const QString &to);
    // A file noted before (or a download) moved: its blob is now there.
    void noteMoved(const QString &from, const QString &to);
    // Copies a file holding the blob to the destination, which must not exist, and checks it
    // against the name; false (and nothing left at the destination) when no file does.
    bool copyTo(const QByteArray &hexName, const QString &destination);

    // Work on one blob, a download or an upload (each kind in its own set): true when the
    // caller is the first and does it; otherwise the caller waits with whenReleased().
    bool claim(const QByteArray &hexName, bool upload);
    // A download that goes on after its batch fetches the blob: the download's claim holds
    // across the batches to come, until it is released.
    void claimForCarried(const QByteArray &hexName);
    // The claimant is done; the waiters are resumed from the event loop, in order.
    void release(const QByteArray &hexName, bool upload);
    // Runs `resume` from the event loop once the claim on the name ends, if `context` lives.
    void whenReleased(const QByteArray &hexName, bool upload, QObject *context,
                      std::function<void()> resume);

    // With the Local hash computed for it from its files' hashes.
    void noteUnchanged(const QByteArray &id, QByteArrayView hash, const NodeHash &local)
    {
        m_unchanged.insert(id, {NodeHash(hash, 0, 0), local});
    }
    // The Local hash noted of the document at that hash; null when none is.
    const NodeHash *unchangedLocal(const QByteArray &id, QByteArrayView hash) const
    {
        const Unchanged *found = m_unchanged.find(id);
        return found && !hash.isEmpty() && NodeHash::sameBytes(found->previous.bytes(), hash)
            ? &found->local
            : nullptr;
    }
    // A note at no hash matches none: the same as no note.
    void forgetUnchanged(const QByteArray &id)
    {
        if (m_unchanged.find(id))
            m_unchanged.insert(id, {});
    }

    LibraryListing &listing() { return m_listing; }

    void noteUploaded(const QByteArray &hexName) { m_uploaded.insert(hexName); }
    bool wasUploaded(const QByteArray &hexName) const { return m_uploaded.contains(hexName); }

private:
    // Takes the path out of the blob's holders; a blob left with none is forgotten.
    void dropHolder(const QByteArray &hexName, const QByteArray &path);
    // The path as the notes hold it: the number of the folder of its folder, and the rest.
    QByteArray heldPath(const QString &path);
    QString pathOf(const QByteArray &held) const;

    struct Waiter
    {
        QPointer<QObject> context;
        std::function<void()> resume;
    };

    std::optional<qint64> m_generation;
    QHash<QByteArray, QByteArray> m_schemas;
    QHash<QByteArray, std::shared_ptr<const ServerSide>> m_serverSides;
    // Grows whenever a side kept goes or is replaced: a node built from the sides while it has
    // one value holds what a side of the same name gives.
    quint64 m_sidesKept = 0;
    std::optional<quint64> m_sidesApplied;
    struct CheckedServerHash
    {
        NodeHash hash;
        // The files' Server hashes that are not empty, in the order of the files.
        std::vector<NodeHash> files;
    };
    PathOrderedNotes<CheckedServerHash> m_checkedServerHashes;
    // Several files may hold one blob: the first that still does serves. Identical files are
    // common (blank pages, one template in many documents), and every batch notes the whole
    // library again: whether a path is there already is looked up in the name of each file,
    // not searched for. A path is in the list of the name it has there, and only in that
    // one. A set of its own for each blob, nearly always of one path, cost a download of a
    // large library about a kilobyte a file. A path is held as heldPath makes it: in UTF-8,
    // half the room of the paths given, which are nearly all ASCII, and without the folder
    // that the library's files share.
    QHash<QByteArray, std::vector<QByteArray>> m_files;
    QHash<QByteArray, QByteArray> m_nameOfFile;
    QHash<QByteArray, QString> m_moving;
    std::vector<QByteArray> m_folders;
    QHash<QByteArray, quint32> m_folderIndex;
    QSet<QByteArray> m_claimed[2];
    QSet<QByteArray> m_carriedClaims;
    QHash<QByteArray, std::vector<Waiter>> m_waiters[2];
    QSet<QByteArray> m_uploaded;
    struct Unchanged
    {
        // Only its bytes: held as a slot holds them, beside the note.
        NodeHash previous;
        NodeHash local;
    };
    // Asked of every document of the library in every batch, in the library's order.
    PathOrderedNotes<Unchanged> m_unchanged;
    PathOrderedNotes<NodeHash> m_contentNotedAt;
    LibraryListing m_listing;
};

} // namespace qzsync
