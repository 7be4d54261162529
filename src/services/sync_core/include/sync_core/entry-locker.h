#pragma once

// The document locks of one sync batch: at most one per document, over the same lock file
// through which the rest of the program locks an entry, so whichever side holds the file
// keeps the other out. The number held at once is limited; a document refused for that
// reason is remembered, and the engine runs a further batch for what is left. A document
// whose lock another holder had is remembered too: the batch passes it by, and the engine
// syncs it again once that holder lets go.

#include "sync_core/execute-request.h"
#include "sync_core/state-tree.h"

#include "entryfile/entry-id.h"
#include "filesystem/file-locker.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qzsync {

class EntryLocker
{
public:
    struct Config
    {
        QString basePath;
        int maxLockCount = 1;
        StateTree *tree = nullptr;
        bool minimalSync = false;
        const ExecuteRequest *request = nullptr;
    };

    EntryLocker() = default;
    explicit EntryLocker(Config config);
    EntryLocker(EntryLocker &&other) noexcept;
    // Logs and releases the locks this one still holds before taking the other's.
    EntryLocker &operator=(EntryLocker &&other) noexcept;
    EntryLocker(const EntryLocker &) = delete;
    EntryLocker &operator=(const EntryLocker &) = delete;
    ~EntryLocker();

    // One attempt at the lock, without any check of the batch.
    bool tryLock(const entry::Id &id);
    // The lock, if the batch may work on the document: configured, no failure marker, in the
    // tree and not rolled back, within a minimal sync's entries and within the lock limit.
    // The document's node must be in the tree.
    bool tryLockChecked(const entry::Id &id);
    void unlock(const entry::Id &id);
    // The same by the id's bytes: every document a batch leaves for later is unlocked, mostly
    // with no lock to release, and an id made for each would be an allocation for most of the
    // library in each batch.
    void unlock(QByteArrayView id);
    // From here on the batch may lock any document, not only those of a minimal sync.
    void coverWholeLibrary() { m_config.minimalSync = false; }
    bool isLocked(const entry::Id &id) const { return m_locks.contains(id); }
    bool lockLimitReached() const { return m_lockLimitReached; }
    // The documents whose lock another holder had at this batch's attempt, and that the batch
    // did not get later either.
    const ExecuteRequest::IdSet &heldElsewhere() const { return m_heldElsewhere; }
    // A document the batch gave up for a holder that asked for it.
    void noteHeldElsewhere(const entry::Id &id) { m_heldElsewhere.insert(id); }
    int lockCount() const { return int(m_locks.size()); }
    // Every document this locker locked, released since or not.
    const std::vector<entry::Id> &taken() const { return m_taken; }
    // tryLockChecked refuses every document while the batch holds this many locks.
    bool isFull() const
    {
        return m_locks.size() >= std::size_t(std::max(1, m_config.maxLockCount));
    }

    // tryLockChecked refuses any document from here on, whatever its checks would say.
    bool refusesEveryDocument() const { return m_lockLimitReached && isFull(); }

    void logLocks() const;
    void unlockAll();

private:
    Config m_config;
    // Looked up by an id's bytes as well as by an id, hashed alike either way.
    struct IdHash
    {
        using is_transparent = void;
        size_t operator()(QByteArrayView id) const noexcept { return qHash(id); }
        size_t operator()(const entry::Id &id) const noexcept
        {
            return (*this)(id.toByteArrayView());
        }
    };
    struct IdEqual
    {
        using is_transparent = void;
        template<typename A, typename B>
        bool operator()(const A &a, const B &b) const noexcept
        {
            return bytesOf(a) == bytesOf(b);
        }
        static QByteArrayView bytesOf(QByteArrayView id) { return id; }
        static QByteArrayView bytesOf(const entry::Id &id) { return id.toByteArrayView(); }
    };
    std::unordered_map<entry::Id, std::unique_ptr<FileLocker>, IdHash, IdEqual> m_locks;
    bool m_lockLimitReached = false;
    ExecuteRequest::IdSet m_heldElsewhere;
    std::vector<entry::Id> m_taken;
};

} // namespace qzsync
