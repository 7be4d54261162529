/*
 * Loads the tree a batch starts from and reports on it at the end, with the context carrying the
 * tree between the two steps. Loading prefers a tree the context kept, then the .tree file, then
 * an empty tree, and fails the sync only when there is no user id.
 */
#include "state-action/simple-actions.h"

#include "sync-log.h"
#include "sync_core/common.h"

#include "filesystem/file-system.h"

namespace qzsync {

void FinishedAction::execute()
{
    if (m_documentProgress)
        m_documentProgress->setPhase(0);
    entry::Ids inactive;
    const ProtocolFlag flag = m_context->protocolFlag();
    // A settled document held beside the tree has no marks: it is not inactive.
    for (const auto &entry : m_context->tree().root.entriesBesideSettled()) {
        if (entry->isInactive(flag))
            inactive.push_back(entry->id());
    }
    // Sent even when the list is empty, so that receivers learn when no document is inactive any
    // more.
    Q_EMIT inactiveEntriesChanged(inactive);
    finishEarly();
}

void LoadPreviousTreeAction::execute()
{
    if (m_documentProgress)
        m_documentProgress->setPhase(1);
    const QString userId = QString::fromStdString(m_userId.userId());
    // Checked first because both the kept tree and the file are asked for by user id.
    if (userId.isEmpty()) {
        LOG_WARNING(lcSynchronizer, "No user id set, aborting tree load");
        failSync(Status::AuthenticationError, "sync aborted due to missing user id");
        return;
    }
    const QString path = treeFilePath(m_basePath);
    if (std::optional<StateTree> kept = m_context->takeKeptTree(path, userId)) {
        m_context->setLoadedTree(std::move(*kept));
        finishAndContinue();
        return;
    }
    auto loaded = load(path, userId);
    if (loaded) {
        m_context->setLoadedTree(std::move(loaded).unwrap_as());
    } else {
        const std::string &error = loaded.unwrap_error_as();
        LOG_WARNING(lcSynchronizer, "Load state tree {:?} failed: {}", path.toStdString(), error);
        // The file is looked for only after the load failed: absent, as before a first sync, it is
        // merely information; present but not loadable, it is an error. Either way the batch goes
        // on with an empty tree.
        const SyncReport::Type type = FileSystem::instance().exists(path)
            ? SyncReport::Type(SyncReport::ErrorType::UnableToLoadTree)
            : SyncReport::Type(SyncReport::InfoType::MissingTreeFile);
        logReport({type, entry::file::Path(".tree"), QString::fromStdString(error), nowMs()});
        m_context->setLoadedTree(StateTree());
    }
    finishAndContinue();
}

} // namespace qzsync
