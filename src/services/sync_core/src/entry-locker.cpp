#include "sync_core/entry-locker.h"

#include "sync-log.h"

#include "entryfile/entry-files.h"
#include "filesystem/file-system.h"

#include <string>

namespace qzsync {

namespace {
// Beyond this many locks the clean-up line gives their number instead of the list.
constexpr std::size_t kMaxListedLocks = 16;
} // namespace

EntryLocker::EntryLocker(Config config) : m_config(std::move(config)) { }

EntryLocker::EntryLocker(EntryLocker &&other) noexcept
    : m_config(std::exchange(other.m_config, Config())),
      m_locks(std::exchange(other.m_locks, {})),
      m_lockLimitReached(std::exchange(other.m_lockLimitReached, false)),
      m_heldElsewhere(std::exchange(other.m_heldElsewhere, {})),
      m_taken(std::exchange(other.m_taken, {}))
{ }

EntryLocker &EntryLocker::operator=(EntryLocker &&other) noexcept
{
    if (this == &other)
        return *this;
    logLocks();
    m_locks = std::exchange(other.m_locks, {});
    m_config = std::exchange(other.m_config, Config());
    m_lockLimitReached = std::exchange(other.m_lockLimitReached, false);
    m_heldElsewhere = std::exchange(other.m_heldElsewhere, {});
    m_taken = std::exchange(other.m_taken, {});
    return *this;
}

EntryLocker::~EntryLocker()
{
    unlockAll();
}

bool EntryLocker::tryLock(const entry::Id &id)
{
    const QString path = entry::Files::lockFilePath(id);
    // An id that can't name a lock file can't be locked; the path check has said why.
    if (path.isEmpty())
        return false;
    // A second attempt on a held document fails on the held file; it is not another holder.
    if (m_locks.contains(id))
        return false;
    auto locker = std::make_unique<FileLocker>(path);
    if (!locker->try_lock()) {
        // Only a lock that someone holds goes away by itself; a file that can't be locked at
        // all would be tried again for nothing.
        if (locker->error() == QLockFile::LockFailedError)
            m_heldElsewhere.insert(id);
        return false;
    }
    m_heldElsewhere.erase(id);
    m_locks[id] = std::move(locker);
    m_taken.push_back(id);
    LOG_DEBUG(lcSynchronizer, " - locked: {}", id);
    return true;
}

bool EntryLocker::tryLockChecked(const entry::Id &id)
{
    if (m_config.tree == nullptr || m_config.request == nullptr || m_config.basePath.isEmpty())
        return false;
    // Refused whatever the checks below say, which would only note the limit again: late in a
    // large library every document not yet synced comes here in every batch, and the look at
    // its files was much of what a batch cost.
    if (refusesEveryDocument())
        return false;
    const entry::Files files(m_config.basePath, id);
    FileSystem &fs = FileSystem::instance();
    if (fs.exists(files.failurePath()) && fs.exists(files.metadataPath())) {
        LOG_WARNING(lcSynchronizer, "document {} has failure, not locking", id);
        return false;
    }
    const EntryNode &node = QZSYNC_GET_ENTRY(m_config.tree->root, id);
    if (node.isMarked(Marker::Rollback))
        return false;
    if (m_config.minimalSync && !m_config.request->toSync.contains(id))
        return false;
    if (isFull()) {
        m_lockLimitReached = true;
        return false;
    }
    return tryLock(id);
}

void EntryLocker::unlock(const entry::Id &id)
{
    unlock(id.toByteArrayView());
}

void EntryLocker::unlock(QByteArrayView id)
{
    if (const auto found = m_locks.find(id); found != m_locks.end()) {
        LOG_DEBUG(lcSynchronizer, " - unlocked: {}", found->first);
        m_locks.erase(found);
    } else {
        LOG_DEBUG(lcSynchronizer, " - no lock to remove: {}", entry::Id(id));
    }
}

void EntryLocker::logLocks() const
{
    if (m_locks.empty())
        return;
    std::string held;
    if (m_locks.size() > kMaxListedLocks) {
        held = fmt::format("{} locks", m_locks.size());
    } else {
        held = "[";
        for (const auto &[id, locker] : m_locks) {
            if (held.size() > 1)
                held += ", ";
            held += id.toStdString();
        }
        held += "]";
    }
    LOG_DEBUG(lcSynchronizer, " - locks held during cleanup: {}", held);
}

void EntryLocker::unlockAll()
{
    logLocks();
    m_locks.clear();
}

} // namespace qzsync
