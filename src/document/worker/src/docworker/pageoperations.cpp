// Adding, copying, deleting, moving and restoring pages on the worker's thread.

#include "pageoperations.h"

#include "worker/page/page.h"
#include "worker/page/pagecopyhelper.h"

#include "documentlock.h"
#include "docworker-template.h"
#include "docworker-text.h"

#include "../page/page-log.h"

#include "entryfile/helper-functions.h"
#include "entryfile/id-validation.h"

#include "scene/model/scene.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <optional>

namespace {

// The id has no braces because add() turns a requested QUuid into text the same way before it
// looks it up in the map.
QString newPageId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

PageOperations::PageOperations(Host &host) : m_host(host) { }

// Defined here, where QTemporaryDir is a complete type: the header only declares it, and the
// unique_ptr needs its destructor. Destroying the directory object also removes the files held for
// an undo.
PageOperations::~PageOperations() = default;

// The copy is taken under the map's lock and used after its release, so the host is told of the
// new map from outside the edit.
PageMap PageOperations::mapCopy()
{
    PageMap copy;
    m_host.withPageMap([&](PageMap &map) { copy = map; });
    return copy;
}

// Settles the place, paper size and text layout first, reading other pages one at a time under
// their own locks. Then the page goes into the map, and last its scene is built under its own
// lock.
void PageOperations::add(int requested, const DocumentWorkerPageSettings &settings)
{
    LOG_DEBUG(lcDocWorker, " -> doAddPage({})", requested);
    int count = 0;
    m_host.withPageMap([&](PageMap &map) { count = map.pageCount(); });
    // With 5 pages, -1 and 9 both become 5, the place after the last page.
    const int index = requested < 0 || requested > count ? count : requested;
    std::optional<QSizeF> paperSize = settings.pageSize;
    // An explicit page size wins over that of a source page. When the source can't be loaded or
    // has no valid explicit size, paperSize stays empty and the new scene's paper size isn't set.
    if (settings.paperSizeFromPage && !settings.pageSize) {
        if (const std::shared_ptr<Page> source = m_host.pageAt(*settings.paperSizeFromPage)) {
            LockedPage locked(source);
            const QString sourceId = m_host.pageIdAt(*settings.paperSizeFromPage);
            if (m_host.loadLines(*source, *settings.paperSizeFromPage, sourceId)
                && source->scene().explicitPaperSize().isValid())
                paperSize = source->scene().explicitPaperSize();
        }
    }
    auto layout = static_cast<Scene::PreferredLayout>(m_host.settings().defaultTextLayout);
    if (index > 0 && layout != Scene::PreferredLayout::Reflow) {
        if (const std::shared_ptr<Page> previous = m_host.pageAt(index - 1)) {
            LockedPage locked(previous);
            if (m_host.loadLines(*previous, index - 1, m_host.pageIdAt(index - 1))
                && previous->scene().rootText()) {
                // Only these exact widths select a layout: 936 gives Medium, while 940 matches
                // none and leaves the default from the settings.
                const double width = previous->scene().rootDocumentTextWidth();
                if (width == 1152)
                    layout = Scene::PreferredLayout::Wide;
                else if (width == 936)
                    layout = Scene::PreferredLayout::Medium;
                else if (width == 740)
                    layout = Scene::PreferredLayout::Narrow;
            }
        }
    }
    QString id = newPageId();
    std::shared_ptr<Page> page = std::make_shared<Page>();
    PageMap copy;
    // Insertion and setLoadedPageAt() share one hold of the map's lock. The host's pageAt() makes
    // a page where none is loaded, so a gap between the two could produce a second Page object for
    // the same id.
    m_host.withPageMap([&](PageMap &map) {
        const QString wished = settings.pageId.toString(QUuid::WithoutBraces);
        // A requested id is refused when the map holds it or lists it as deleted: restore() finds
        // a deleted page by its id alone, so a reused one would be ambiguous. The random id stands
        // in for a refused one.
        if (!settings.pageId.isNull() && map.indexOf(wished) < 0 && !map.pageIds().contains(wished)
            && !map.deletedPageIds().contains(wished)) {
            LOG_DEBUG(lcDocWorker, "Using {:?} as new page id", wished);
            id = wished;
        }
        // Place 0 has no page before it and gets the blank template; elsewhere the new page takes
        // the one shown on the page before. A non-empty name in the settings overrides both.
        QString templateName
            = index == 0 ? entry::blankTemplateName() : shownTemplateName(map, index - 1);
        if (settings.templateName && !settings.templateName->isEmpty())
            templateName = *settings.templateName;
        map.insertPage(index, id, templateName, -1, InsertMode::Normal);
        map.setLoadedPageAt(index, page);
        copy = map;
    });
    {
        // The page's lock is taken only now because an edit of the map may take no other lock.
        LockedPage locked(page);
        page->ensureScene(m_host.files(), id);
        Scene &scene = page->scene();
        if (paperSize)
            scene.setExplicitPaperSize(*paperSize);
        scene.setRootDocumentPreferredTextLayout(layout);
        m_host.initPage(*page, index, id, true);
        FileSystem &fs = FileSystem::instance();
        if (!fs.isDir(m_host.files().documentPath()) && !fs.mkpath(m_host.files().documentPath()))
            LOG_WARNING(lcDocWorker, "Could not create directory {}",
                        m_host.files().documentPath());
    }
    m_host.pageMapChanged(copy);
    m_host.pageAdded(m_host.runningJobId(), index);
    m_host.pagesChanged();
    m_host.pageModified(id);
}

// Copies land as one block in document order, whatever the order of the request: with 6 pages, {4,
// 1} copied to 2 puts the copies of pages 1 and 4 at 2 and 3.
void PageOperations::copy(const QList<int> &requested, int destination)
{
    LOG_DEBUG(lcDocWorker, " -> doCopyPages: {} {}", intListText(requested), destination);
    // A full disk ends the job before any host callback; an unset hook counts as enough space.
    if (m_host.settings().hasDiskSpace && !m_host.settings().hasDiskSpace()) {
        LOG_WARNING(lcDocWorker, "Disk full, not copying");
        return;
    }
    QList<int> pages = requested;
    std::sort(pages.begin(), pages.end());
    QList<int> newPages;
    QStringList sourceIds;
    PageMap copy;
    m_host.withPageMap([&](PageMap &map) {
        const int count = map.pageCount();
        struct Source
        {
            QString id;
            QString templateName;
            int redirection;
        };
        // Everything needed from the sources is gathered before the first insert, which shifts
        // later pages: a copy put at 2 turns page 4 into page 5.
        QList<Source> sources;
        for (int index : std::as_const(pages)) {
            if (index < 0 || index >= count) {
                LOG_WARNING(lcDocWorker, "invalid index while copying page {}, pageCount={}", index,
                            count);
                continue;
            }
            sources.append({map.pageIdAt(index), map.templateAt(index), map.redirectionAt(index)});
            sourceIds.append(map.pageIdAt(index));
        }
        // A negative destination means the front here, while copyExternal() takes it for the end.
        const int start = std::clamp(destination, 0, count);
        for (qsizetype j = 0; j < sources.size(); ++j) {
            const QString id = newPageId();
            // A page enters the map only once its files are copied. A failure clears the partial
            // copy and ends the loop, but copies made before it stay and are told.
            if (!pagecopy::copyPageFiles(m_host.files(), sources.at(j).id, m_host.files(), id)) {
                LOG_CRITICAL(lcDocWorker, "Failed to copy page {} to {}", sources.at(j).id, id);
                (void)m_host.files().deletePageFiles(id);
                break;
            }
            const int at = start + static_cast<int>(j);
            map.insertPage(at, id, sources.at(j).templateName, sources.at(j).redirection,
                           InsertMode::Normal);
            newPages.append(at);
        }
        copy = map;
    });
    m_host.pageMapChanged(copy);
    m_host.pagesCopied(m_host.runningJobId(), newPages, sourceIds);
    m_host.pagesChanged();
}

// Sources are named by id in another set of files, so they keep the order of the request. No
// redirection is carried over: new pages get -1.
void PageOperations::copyExternal(const DocumentWorkerExternalCopy &request)
{
    LOG_DEBUG(lcDocWorker, " -> doCopyExternalPages: {} {} {} {}",
              request.source.documentFilePrefix(), request.sourcePageIds, request.templates,
              request.destination);
    QList<int> newPages;
    PageMap copy;
    m_host.withPageMap([&](PageMap &map) {
        const int count = map.pageCount();
        int index
            = request.destination < 0 || request.destination > count ? count : request.destination;
        for (qsizetype i = 0; i < request.sourcePageIds.size(); ++i) {
            const QString &sourceId = request.sourcePageIds.at(i);
            const QString id = newPageId();
            if (!pagecopy::copyPageFiles(request.source, sourceId, m_host.files(), id)) {
                LOG_WARNING(lcDocWorker, "Failed to copy source page {}", sourceId);
                (void)m_host.files().deletePageFiles(id);
                break;
            }
            // value() gives an empty template name when there are fewer templates than pages. The
            // index moves on only after a success, so three sources put at 2 land on 2, 3 and 4.
            map.insertPage(index, id, request.templates.value(i), -1, InsertMode::Normal);
            newPages.append(index++);
        }
        copy = map;
    });
    m_host.pageMapChanged(copy);
    // The source ids are cut to those copied, to match newPages: with three sources and a failure
    // on the third, two of each are told.
    m_host.pagesCopied(m_host.runningJobId(), newPages,
                       request.sourcePageIds.mid(0, newPages.size()));
    m_host.pagesChanged();
}

void PageOperations::remove(const QList<int> &requested)
{
    LOG_DEBUG(lcDocWorker, " -> doDeletePages: {}", intListText(requested));
    QList<int> pages = requested;
    // Working from the highest index down keeps the lower ones valid: for {1, 3}, deleting 1 first
    // would turn page 3 into page 2.
    std::sort(pages.begin(), pages.end(), std::greater<>());
    QList<int> removed;
    QStringList removedIds;
    int remaining = 0;
    m_host.withPageMap([&](PageMap &map) {
        for (int index : std::as_const(pages)) {
            if (index < 0 || index >= map.pageCount())
                continue;
            // The id must be read before the deletion, since the page files are found by it
            // afterwards.
            removedIds.append(map.pageIdAt(index));
            map.deletePage(index);
            removed.append(index);
        }
        remaining = map.pageCount();
    });
    // Declared outside the block because a blank page made below is stored under the same lock. It
    // stays empty when nothing was removed.
    std::optional<DocumentLock> guard;
    if (!removedIds.isEmpty()) {
        guard.emplace(m_host.documentLockHook());
        if (guard->acquired()) {
            // Kept aside first: an undo of the deletion brings the page back as it was.
            const entry::Files held = heldPageFiles();
            for (const QString &id : std::as_const(removedIds)) {
                if (!held.rootPath().isEmpty()
                    && FileSystem::instance().exists(m_host.files().pageLinesPath(id))
                    && !pagecopy::copyPageFiles(m_host.files(), id, held, id))
                    LOG_WARNING(lcDocWorker, "Could not keep the files of deleted page {}", id);
                (void)m_host.files().deletePageFiles(id);
            }
        }
    }
    if (remaining == 0) {
        std::shared_ptr<Page> page;
        QString id;
        m_host.withPageMap([&](PageMap &map) {
            // Counted again because the map's lock was free since the first count. If a page has
            // come in meanwhile, `page` stays null and no blank one is made.
            if (map.pageCount() == 0) {
                id = newPageId();
                map.addPage(id, entry::blankTemplateName(), -1, InsertMode::Normal);
                page = std::make_shared<Page>();
                map.setLoadedPageAt(0, page);
            }
        });
        if (page) {
            LockedPage locked(page);
            page->ensureScene(m_host.files(), id);
            page->scene().setRootDocumentPreferredTextLayout(
                static_cast<Scene::PreferredLayout>(m_host.settings().defaultTextLayout));
            m_host.initPage(*page, 0, id, true);
            // Page files are written under the document lock only; without it the new
            // page waits for its deferred store like any other edit.
            if (!guard)
                guard.emplace(m_host.documentLockHook());
            if (guard->acquired())
                (void)m_host.storePage({page.get(), {m_host.files(), id}, false});
            else
                m_host.deferStore(id);
        }
    }
    // The document lock is given back before the host is told, so its callbacks run without it.
    guard.reset();
    std::sort(removed.begin(), removed.end());
    const PageMap copy = mapCopy();
    m_host.pageMapChanged(copy);
    m_host.pagesRemoved(m_host.runningJobId(), removed, removedIds);
    m_host.pagesChanged();
}

// `destination` counts positions before the move. With 6 pages, moving {1, 4} to 3 has only page 1
// lying before 3, so target drops to 2 and the pages end at 2 and 3.
void PageOperations::move(const QList<int> &requested, int destination)
{
    LOG_DEBUG(lcDocWorker, " -> doMovePages: {} {}", intListText(requested), destination);
    QList<int> pages = requested;
    std::sort(pages.begin(), pages.end(), std::greater<>());
    QList<int> kept;
    int target = destination;
    PageMap copy;
    m_host.withPageMap([&](PageMap &map) {
        const int count = map.pageCount();
        for (int index : std::as_const(pages)) {
            if (index < 0 || index >= count) {
                LOG_WARNING(lcDocWorker, "invalid index while moving page {}, pageCount={}", index,
                            count);
                continue;
            }
            kept.append(index);
            if (index < destination)
                target = std::max(0, target - 1);
        }
        map.movePages(kept, destination);
        copy = map;
    });
    // Old and new positions are told as two lists matched by place, so both must run upwards.
    std::sort(kept.begin(), kept.end());
    QList<int> to;
    for (qsizetype i = 0; i < kept.size(); ++i)
        to.append(target + static_cast<int>(i));
    m_host.pageMapChanged(copy);
    m_host.pagesMoved(m_host.runningJobId(), kept, to);
    m_host.pagesChanged();
}

entry::Files PageOperations::heldPageFiles()
{
    // The directory is made on first need. A failed attempt is kept as well, so it is logged once
    // and later calls return empty files, which callers recognise by an empty rootPath().
    if (!m_heldPages) {
        m_heldPages = std::make_unique<QTemporaryDir>();
        if (!m_heldPages->isValid())
            LOG_WARNING(lcDocWorker, "No place to keep deleted pages: {}",
                        m_heldPages->errorString());
    }
    if (!m_heldPages->isValid())
        return {};
    return entry::Files(m_heldPages->path(), m_host.files().id());
}

void PageOperations::restore(const DocumentWorkerPageRestore &restore)
{
    LOG_DEBUG(lcDocWorker, " -> doRestorePages: {} pages, order of {}", restore.pageIds.size(),
              restore.order.size());
    // When nothing was ever held aside, a restore doesn't create the directory just to find it
    // empty.
    const entry::Files held
        = m_heldPages && m_heldPages->isValid() ? heldPageFiles() : entry::Files();
    QStringList restoredIds;
    {
        // The lock covers only the return of the files; the block ends before the reordering and
        // the host's callbacks.
        DocumentLock guard(m_host.documentLockHook());
        for (const QString &id : restore.pageIds) {
            if (!entry::acceptPageId(id, "page restore"))
                continue;
            bool deleted = false;
            m_host.withPageMap([&](PageMap &map) {
                // Only a page that is out of the map and listed as deleted can come back; other
                // ids are passed over. The answer is fetched in a short edit of its own because
                // the file copy below runs outside the map's lock.
                deleted = map.indexOf(id) < 0 && map.deletedPageIds().contains(id);
            });
            if (!deleted)
                continue;
            // A page of a PDF without strokes has no files to bring back, only its place.
            if (!held.rootPath().isEmpty()
                && FileSystem::instance().exists(held.pageLinesPath(id))) {
                // On failure the page stays deleted and its held files are kept, since they are
                // removed only after a successful copy. A later restore can try again.
                if (!guard.acquired() || !pagecopy::copyPageFiles(held, id, m_host.files(), id)) {
                    LOG_WARNING(lcDocWorker, "Could not bring back the files of page {}", id);
                    continue;
                }
                (void)held.deletePageFiles(id);
            }
            m_host.withPageMap([&](PageMap &map) {
                if (map.restorePage(id))
                    restoredIds.append(id);
            });
        }
    }
    QList<int> restored;
    PageMap copy;
    m_host.withPageMap([&](PageMap &map) {
        // Page by page into the order asked for; pages of it that are gone are skipped.
        int place = 0;
        // Places below `place` are settled, so a page found further on is pulled forward. For
        // order A, B, C and a map of B, C, A, moving A from 2 to 0 is enough; B and C then already
        // fit. Pages that the order doesn't name drift behind those it does.
        for (const QString &id : restore.order) {
            const int index = map.indexOf(id);
            if (index < 0)
                continue;
            if (index > place)
                map.movePages({index}, place);
            ++place;
        }
        // Positions are read only after the reordering, which may have moved the restored pages.
        for (const QString &id : std::as_const(restoredIds))
            restored.append(map.indexOf(id));
        copy = map;
    });
    std::sort(restored.begin(), restored.end());
    m_host.pageMapChanged(copy);
    m_host.pagesRestored(m_host.runningJobId(), restored, restoredIds);
    m_host.pagesChanged();
}
