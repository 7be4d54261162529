// A new document from an existing one: a full copy under new page ids, or a clean copy of
// the imported file alone. It comes back created, stored and loaded, or not at all.

#include "entry/document.h"

#include "document/document-parts.h"
#include "entry/documentcopyhelper.h"
#include "entry/locker.h"

#include "entry-log.h"

#include "filesystem/file-system.h"
#include "pestd/assert.h"
#include "pestd/scope_guard.h"

namespace {

// Any file or folder of the id already in the library.
bool isInUse(const entry::Files &files)
{
    FileSystem &fileSystem = FileSystem::instance();
    if (fileSystem.exists(files.documentPath()))
        return true;
    const QStringList paths = files.documentFilePaths();
    return std::any_of(paths.cbegin(), paths.cend(),
                       [&](const QString &path) { return fileSystem.exists(path); });
}

} // namespace

std::shared_ptr<Document> Document::clone(const CloneConfig &config)
{
    const entry::Id newId = config.id.value_or(entry::Id(entry::createUuidString()));
    PESTD_ASSERT(newId.isUuid(), "a clone's id must be a UUID");
    const QString root = config.rootDirectory.isEmpty() ? files().rootPath() : config.rootDirectory;
    auto copy = std::make_shared<Document>(newId, root, m_authorId);
    // Copied into, a document already there would be overwritten, and deleted by the failure
    // guard below.
    if (isInUse(copy->files())) {
        LOG_WARNING(lcEntry, "Refusing to clone {} to {}: the id is in use", id(), newId);
        return {};
    }
    const Locker<Document> copyLock(copy);
    if (!copyLock.isLocked()) {
        LOG_WARNING(lcEntry, "Failed to lock {} for cloning", newId);
        return {};
    }
    copy->setVisibleName(config.visibleName);
    if (!config.clean)
        copy->setContentMetadata(contentMetadataJson());
    copy->setParentId(parentId());

    // Page files named by number: the older documents without page ids.
    const bool namedById = hasPageMap() || hasValidPageIdList();
    const int sourcePageCount = pageCount();
    ensurePageMap();
    copy->m_formatVersion = m_formatVersion;
    copy->m_pages->clearLists();
    if (config.clean) {
        copy->m_pages->resetPageMap();
        copy->setPageCount(m_pages->pageMap().originalPageCount());
        copy->setFileType(m_fileType);
    } else {
        copy->m_tags->renamePages(copy->m_pages->copyWithNewIds(*m_pages));
        copy->setLastOpenedPage(lastOpenedPage());
    }

    DocumentCopyHelper::PagePairs pairs;
    if (!config.clean) {
        for (int i = 0; i < sourcePageCount; ++i) {
            if (namedById)
                pairs.emplace_back(pageIdAt(i), copy->pageIdAt(i));
            else
                pairs.emplace_back(QString::number(i), QString::number(i));
        }
    }
    DocumentCopyHelper copier(files(), copy->files(), std::move(pairs),
                              {config.clean, static_cast<int>(m_fileType)});
    if (!copier.isValid()) {
        LOG_WARNING(lcEntry, "Failed to validate DocumentCopyHelper for document {} to {}", id(),
                    newId);
        return {};
    }
    // The worker must not write page files while they are copied.
    if (!lockPages()) {
        LOG_WARNING(lcEntry, "Failed to copy document {} to {}", id(), newId);
        return {};
    }
    pestd::scope_guard removeCopy([&copy] { copy->deleteFiles(); });
    if (!copier.copy()) {
        LOG_WARNING(lcEntry, "Failed to copy document {} to {}", id(), newId);
        unLockPages();
        return {};
    }
    unLockPages();
    copy->createDirectories(config.clean ? Pages : AllDirectories);
    copy->markCreated();
    copy->store();
    if (!copy->load()) {
        LOG_WARNING(lcEntry, "Failed to load metadata for {}", newId);
        return {};
    }
    removeCopy.dismiss();
    return copy;
}
