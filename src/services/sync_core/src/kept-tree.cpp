#include "kept-tree.h"

#include "sync-log.h"

namespace qzsync {

namespace {

bool sameFile(const FileSystem::FileInfo &a, const FileSystem::FileInfo &b)
{
    return a.exists && b.exists && a.size == b.size && a.lastModified == b.lastModified
        && a.birthTime == b.birthTime;
}

} // namespace

void KeptTree::keep(const QString &path, StateTree tree)
{
    m_tree.reset();
    const FileSystem::FileInfo file = FileSystem::instance().fileInfo(path);
    if (!file.exists)
        return;
    turnIntoReadBackForm(tree);
    m_path = path;
    m_file = file;
    m_tree = std::move(tree);
}

std::optional<StateTree> KeptTree::take(const QString &path, const QString &userId)
{
    std::optional<StateTree> tree = std::exchange(m_tree, std::nullopt);
    if (!tree || path != m_path || tree->metadata.userId != userId)
        return std::nullopt;
    if (!sameFile(FileSystem::instance().fileInfo(path), m_file)) {
        LOG_INFO(lcSynchronizer, "The tree file changed since it was saved: reading it again");
        return std::nullopt;
    }
    return tree;
}

} // namespace qzsync
