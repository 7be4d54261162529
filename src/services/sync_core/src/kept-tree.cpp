/*
 * Holds the tree just saved together with what the file system says of its file and journal.
 * take() compares these with the disk and hands the tree out once, or returns nothing so that the
 * caller reads the file.
 */
#include "kept-tree.h"

#include "sync-log.h"

namespace qzsync {

namespace {

// A missing file matches nothing. The birth time tells apart a replacement that has the same size
// and modification time.
bool sameFile(const FileSystem::FileInfo &a, const FileSystem::FileInfo &b)
{
    return a.exists && b.exists && a.size == b.size && a.lastModified == b.lastModified
        && a.birthTime == b.birthTime;
}

// Both absent, or the same file.
bool sameJournal(const FileSystem::FileInfo &a, const FileSystem::FileInfo &b)
{
    return (!a.exists && !b.exists) || sameFile(a, b);
}

} // namespace

void KeptTree::keep(const QString &path, StateTree tree, const SavedTreeFile &saved)
{
    // Cleared first, so that a missing file leaves nothing of an earlier tree behind.
    m_tree.reset();
    m_basis.reset();
    m_spares.clear();
    m_waiting = WaitingEntries();
    FileSystem &fs = FileSystem::instance();
    const FileSystem::FileInfo file = fs.fileInfo(path);
    if (!file.exists)
        return;
    turnIntoReadBackForm(tree, &m_spares);
    m_waiting = std::exchange(tree.root.waiting(), {});
    m_path = path;
    m_file = file;
    m_journal = fs.fileInfo(treeJournalPath(path));
    m_saved = saved;
    m_tree = std::move(tree);
}

std::optional<StateTree> KeptTree::take(const QString &path, const QString &userId)
{
    m_basis.reset();
    // Moved out before the checks: a take that fails them drops the tree as well.
    std::optional<StateTree> tree = std::exchange(m_tree, std::nullopt);
    // What waited did so beside this tree alone.
    WaitingEntries waiting = std::exchange(m_waiting, {});
    if (!tree || path != m_path || tree->metadata.userId != userId)
        return std::nullopt;
    FileSystem &fs = FileSystem::instance();
    if (!sameFile(fs.fileInfo(path), m_file)
        || !sameJournal(fs.fileInfo(treeJournalPath(path)), m_journal)) {
        LOG_INFO(lcSynchronizer, "The tree file changed since it was saved: reading it again");
        return std::nullopt;
    }
    // Set only now, so a refused tree leaves neither a basis nor waiting entries.
    m_basis = m_saved;
    m_waiting = std::move(waiting);
    return tree;
}

} // namespace qzsync
