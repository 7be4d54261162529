/*
 * Loads and saves the resource files of a page, and compares the files on disk with what the scene
 * refers to before the page is stored. The page's stale marker links the two halves: saving a
 * resource sets it, and while it is there the comparison is not skipped. Files that the scene no
 * longer uses are marked as deleted rather than removed here, and lose the mark if the scene
 * refers to them again.
 */
#include "worker/page/resourceio.h"

#include "worker/page/page.h"

#include "page-log.h"

#include "scene/model/scene.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

#include "pestd/assert.h"

#include <new>

namespace {

// Passes the questions on to the scene. checkResourcesForPage asks through this interface and not
// the scene directly.
class SceneResourcesAccessImpl : public SceneResourcesAccess
{
public:
    bool hasResourceModifications(Scene &scene) override
    {
        const bool modified = scene.hasResourceChanges();
        LOG_DEBUG(lcResourceIO, "Scene hasResourceModifications is {}", modified);
        return modified;
    }
    std::set<QString> referencedResources(const Scene &scene) override
    {
        return scene.referencedResources();
    }
};

SceneResourcesAccessImpl g_resourcesAccess;

// A ResourceCheckError carries either a ResourceFileError or a pefs::Error. This wraps the first
// kind; errors from listings are wrapped where they occur.
ResourceCheckResult resourceFailure(ResourceFileError error)
{
    return pestd::unexpected(ResourceCheckError(error));
}

} // namespace

QString resourceCheckErrorText(const ResourceCheckError &error)
{
    if (const auto *fileError = std::get_if<ResourceFileError>(&error))
        return QStringLiteral("variant(%1)").arg(fmt::format("{}", *fileError).c_str());
    // Reached when the error is not a ResourceFileError, so it has to be a pefs::Error: std::get
    // throws for anything else.
    return QStringLiteral("variant(%1)")
        .arg(QString::fromStdString(fmt::format("{}", std::get<pefs::Error>(error))));
}

SceneResourcesAccess &SceneResourcesAccess::instance()
{
    return g_resourcesAccess;
}

// Empty ids are accepted here and refused by identified() at the start of each load or save.
SceneResourceIOManager::SceneResourceIOManager(entry::Files files, QString pageId)
    : m_files(std::move(files)), m_pageId(std::move(pageId))
{ }

QString SceneResourceIOManager::pageName() const
{
    return QStringLiteral("%1/%2").arg(m_files.id().toString(), m_pageId);
}

bool SceneResourceIOManager::identified() const
{
    if (m_files.id().toString().isEmpty() || m_pageId.isEmpty()) {
        LOG_CRITICAL(lcResourceIO, "Document and/or Page IDs not set in SceneResourceIOManager");
        return false;
    }
    return true;
}

// Returns a ResourceIOStatus as an int. The caller's data is assigned only on the way to Ok, so
// after any other status it still holds what it held before.
int SceneResourceIOManager::loadResource(const QString &name, QByteArray &data)
{
    if (!identified())
        return int(ResourceIOStatus::Failed);
    FileSystem &fs = FileSystem::instance();
    const QString docId = m_files.id().toString();
    // An empty path: the page id or the name is not of a form that may become a file name.
    const QString path = m_files.resourcePath(m_pageId, name);
    if (path.isEmpty() || !fs.exists(path)) {
        LOG_CRITICAL(lcResourceIO, "Resource {} not found in page {}/{} for path {}", name, docId,
                     m_pageId, path);
        return int(ResourceIOStatus::NotFound);
    }
    // Taken before reading, as it serves twice: to refuse a file over the limit without allocating
    // for it, and to notice a short read below.
    const qint64 size = fs.size(path);
    if (size > resourceio::maxResourceSize) {
        LOG_CRITICAL(lcResourceIO, "Resource {} is too large in page {}/{} for path {}", name,
                     docId, m_pageId, path);
        return int(ResourceIOStatus::TooLarge);
    }
    try {
        QByteArray bytes = fs.readFile(path, resourceio::maxResourceSize);
        // If the file has 1000 bytes and 900 were read, the load fails instead of handing on a
        // truncated resource.
        if (bytes.size() != size) {
            LOG_CRITICAL(lcResourceIO, "Failed to load resource {} in page {}/{} from {}", name,
                         docId, m_pageId, path);
            return int(ResourceIOStatus::Failed);
        }
        data = std::move(bytes);
    } catch (const std::bad_alloc &) {
        // The allocation for the bytes can fail even for a size within the limit. It is reported
        // as a status of its own, and the exception does not reach the caller.
        LOG_CRITICAL(lcResourceIO,
                     "Not enough memory to load resource {} of size {} in page {}/{} from {}", name,
                     size, docId, m_pageId, path);
        return int(ResourceIOStatus::OutOfMemory);
    }
    return int(ResourceIOStatus::Ok);
}

// A name that already has a file gives Ok at once, without comparing or measuring the new data, so
// a name must stand for the same content throughout.
int SceneResourceIOManager::persistResource(const QString &name, const QByteArray &data)
{
    if (!identified())
        return int(ResourceIOStatus::Failed);
    FileSystem &fs = FileSystem::instance();
    const QString docId = m_files.id().toString();
    const QString path = m_files.resourcePath(m_pageId, name);
    if (path.isEmpty()) {
        LOG_CRITICAL(lcResourceIO, "Failed to save resource {} in page {}/{} to {}", name, docId,
                     m_pageId, path);
        return int(ResourceIOStatus::Failed);
    }
    // Once written under a name, a resource is never rewritten.
    if (fs.exists(path))
        return int(ResourceIOStatus::Ok);
    if (data.size() > resourceio::maxResourceSize) {
        LOG_CRITICAL(lcResourceIO, "Resource {} in page {}/{} is too large for saving", name, docId,
                     m_pageId);
        return int(ResourceIOStatus::TooLarge);
    }
    if (!fs.mkpath(m_files.resourceDirectoryPath(m_pageId))) {
        LOG_CRITICAL(lcResourceIO, "Failed to create resource directory for page {}/{}", docId,
                     m_pageId);
        return int(ResourceIOStatus::Failed);
    }
    // Set before writing, so that an interrupted store leaves a trace for the clean-up.
    if (!m_files.setPageStaleMarker(m_pageId)) {
        LOG_CRITICAL(lcResourceIO, "Failed to set stale resource marker for page {}/{}", docId,
                     m_pageId);
        return int(ResourceIOStatus::Failed);
    }
    // Any result but Replaced counts as a failure. The stale marker stays after a success too: it
    // is cleared once a check or a store finds the page in order.
    if (fs.durableReplace(path, data, {}) != pefs::ReplaceResult::Replaced) {
        LOG_CRITICAL(lcResourceIO, "Failed to save resource {} in page {}/{} to {}", name, docId,
                     m_pageId, path);
        return int(ResourceIOStatus::Failed);
    }
    return int(ResourceIOStatus::Ok);
}

// Looks in one direction only. With a and b referenced and b and c present, a is reported missing
// and c is ignored. The loop goes on after the first miss so that every missing name is logged.
ResourceCheckResult checkResources(const QString &pageId, const std::set<QString> &referenced,
                                   const std::set<QString> &present)
{
    bool missing = false;
    for (const QString &name : referenced) {
        if (!present.contains(name)) {
            LOG_CRITICAL(lcResourceIO, "Missing resource {} in page {}", name, pageId);
            missing = true;
        }
    }
    // For this error storePage still writes the lines and reports AllStored, but returns before it
    // clears the stale marker, so the next store checks again.
    if (missing)
        return resourceFailure(ResourceFileError::resourceMismatch);
    return {};
}

// The page must be locked by this thread and ready, and marks may be null. It brings the deleted
// markers in line with the scene and then looks for missing files.
ResourceCheckResult checkResourcesForPage(ResourceMarks *marks, const PageHandle &handle)
{
    Page &page = *handle.page;
    PESTD_ASSERT(page.isLockedByCurrentThread(), "Page should be locked");
    PESTD_ASSERT(page.status().code == Page::StatusCode::Ready, "Page should be ready");
    const entry::Files &files = handle.locator.files;
    const QString &pageId = handle.locator.pageId;
    SceneResourcesAccess &access = SceneResourcesAccess::instance();
    Scene &scene = page.scene();
    // The comparison is skipped only if the scene has no resource changes, no full check was asked
    // for and no stale marker exists. The marker is looked up last, which spares the file access
    // when one of the others already decides.
    if (!access.hasResourceModifications(scene) && !handle.fullResourceCheck
        && !files.pageHasStaleMarker(pageId))
        return {};

    const std::set<QString> referenced = access.referencedResources(scene);
    const entry::Files::Listing present = files.listResources(pageId);
    if (!present)
        return pestd::unexpected(ResourceCheckError(present.unwrap_error_as()));
    const entry::Files::Listing marked = files.resourcesWithDeletedMarker(pageId);
    if (!marked)
        return pestd::unexpected(ResourceCheckError(marked.unwrap_error_as()));

    // Nothing is marked and the files are exactly those referenced, so there is nothing to settle
    // and the stale marker can go.
    if (marked->empty() && present.unwrap_as() == referenced) {
        if (!files.clearPageStaleMarker(pageId))
            return resourceFailure(ResourceFileError::removeStaleResourceMarkerFailed);
        return {};
    }
    // Set before the first deleted marker changes, so that a check that stops halfway is repeated
    // at the next store.
    if (!files.setPageStaleMarker(pageId))
        return resourceFailure(ResourceFileError::addStaleResourceMarkerFailed);
    // With a and b referenced, a, b and c present and b marked, this loop takes the mark off b and
    // the next one puts a mark on c.
    for (const QString &name : marked.unwrap_as()) {
        if (referenced.contains(name) && !files.clearResourceDeletedMarker(pageId, name))
            return resourceFailure(ResourceFileError::removeDeletedMarkerFailed);
    }
    for (const QString &name : present.unwrap_as()) {
        if (!referenced.contains(name) && !files.setResourceDeletedMarker(pageId, name))
            return resourceFailure(ResourceFileError::addDeletedMarkerFailed);
    }
    // Listed again after both loops, so that marks is told what is on disk and not what the loops
    // meant to do.
    const entry::Files::Listing stillMarked = files.resourcesWithDeletedMarker(pageId);
    if (!stillMarked)
        return pestd::unexpected(ResourceCheckError(stillMarked.unwrap_error_as()));
    if (marks)
        marks->setMarkedForDeletion(pageId, !stillMarked->empty());
    // Comes last, so the deleted markers are up to date even when a resource is missing. The stale
    // marker stays set on this path; storePage clears it after the lines are written.
    return checkResources(pageId, referenced, present.unwrap_as());
}
