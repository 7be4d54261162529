#include "state-action/finished-documents-writer.h"

#include "sync-helpers.h"
#include "sync-log.h"
#include "sync_core/hash.h"

#include "entryfile/helper-functions.h"
#include "filesystem/file-locker.h"
#include "filesystem/file-system.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <future>

namespace qzsync {
namespace {

// A group's results arrive together: a bound keeps the first documents of a long queue from
// waiting for the last ones.
constexpr std::size_t kMostInGroup = 64;

// Whether each path, a file or a folder (whose contents are its entries), reached the disk.
std::vector<char> flushSideBySide(const std::vector<QString> &paths)
{
    std::vector<char> passed(paths.size(), 0);
    FileSystem &fileSystem = FileSystem::instance();
    forEachSideBySide(paths.size(), [&](std::size_t i) {
        passed[i] = fileSystem.sync(paths[i], FileSystem::SyncScope::Contents);
    });
    return passed;
}

} // namespace

FinishedDocumentsWriter::FinishedDocumentsWriter(QString libraryPath, QObject *context,
                                                 std::function<void(const Result &)> stored)
    : m_libraryPath(QDir::cleanPath(libraryPath)), m_context(context), m_stored(std::move(stored))
{ }

FinishedDocumentsWriter::~FinishedDocumentsWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_waiting.clear();
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void FinishedDocumentsWriter::store(Document document)
{
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.push_back(std::move(document));
        // Started with the first document: most steps of a sync store nothing.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

void FinishedDocumentsWriter::withdraw(const entry::Id &id)
{
    std::unique_lock lock(m_mutex);
    m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(),
                                   [&id](const Document &document) { return document.id == id; }),
                    m_waiting.end());
    m_changed.wait(lock, [&] {
        return std::find(m_storing.cbegin(), m_storing.cend(), id) == m_storing.cend();
    });
}

void FinishedDocumentsWriter::withdrawAll()
{
    std::unique_lock lock(m_mutex);
    m_waiting.clear();
    m_changed.wait(lock, [&] { return m_storing.empty(); });
}

void FinishedDocumentsWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        if (m_stopping)
            return;
        std::vector<Document> group;
        while (!m_waiting.empty() && group.size() < kMostInGroup) {
            group.push_back(std::move(m_waiting.front()));
            m_waiting.pop_front();
        }
        for (const Document &document : group)
            m_storing.push_back(document.id);
        lock.unlock();
        for (Result &result : storeGroup(std::move(group))) {
            QMetaObject::invokeMethod(
                m_context, [stored = m_stored, result = std::move(result)] { stored(result); },
                Qt::QueuedConnection);
        }
        lock.lock();
        m_storing.clear();
        m_changed.notify_all();
    }
}

std::vector<FinishedDocumentsWriter::Result>
FinishedDocumentsWriter::storeGroup(std::vector<Document> group) const
{
    std::vector<Result> results(group.size());
    // Every file's contents reach the disk before any of them takes its name.
    std::vector<QString> temporaries;
    for (std::size_t i = 0; i < group.size(); ++i) {
        results[i].document = std::move(group[i]);
        for (const Download &download : results[i].document.downloads)
            temporaries.push_back(download.temporary);
    }
    const std::vector<char> flushed = flushSideBySide(temporaries);

    FileLocker enumeration(entry::file::libraryEnumerationLockPath());
    if (!enumeration.lock()) {
        for (Result &result : results)
            result.unlocked = true;
        return results;
    }
    std::size_t index = 0;
    std::vector<std::vector<QString>> foldersOf(results.size());
    QSet<QString> touched;
    for (std::size_t i = 0; i < results.size(); ++i) {
        Result &result = results[i];
        bool everyMove = true;
        for (const Download &download : result.document.downloads) {
            const bool contentsFlushed = flushed[index++] != 0;
            if (!contentsFlushed)
                LOG_WARNING(lcSynchronizer, "Failed to flush download {}", download.temporary);
            const bool moved = contentsFlushed && moveIn(download, foldersOf[i]);
            result.moved.push_back(moved ? 1 : 0);
            everyMove = everyMove && moved;
        }
        // A document that lost a file fails whatever its folders do.
        if (!everyMove)
            foldersOf[i].clear();
        for (const QString &folder : foldersOf[i])
            touched.insert(folder);
    }
    // Once for the whole group, after every move of it.
    const std::vector<QString> folders(touched.cbegin(), touched.cend());
    const std::vector<char> foldersFlushed = flushSideBySide(folders);
    QSet<QString> unflushed;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (!foldersFlushed[i])
            unflushed.insert(folders[i]);
    }
    std::vector<const Document *> stored;
    for (std::size_t i = 0; i < results.size(); ++i) {
        Result &result = results[i];
        for (const QString &folder : foldersOf[i]) {
            if (unflushed.contains(folder))
                result.unflushedFolders.push_back(folder);
        }
        const bool everyMove = std::all_of(result.moved.cbegin(), result.moved.cend(),
                                           [](char moved) { return moved != 0; });
        if (!everyMove || !result.unflushedFolders.empty())
            continue;
        if (!result.document.downloads.empty())
            (void)createDirtyMarker(m_libraryPath, result.document.id);
        if (!result.document.metadataPath.isEmpty())
            stored.push_back(&result.document);
    }
    keepSyncedCopies(stored);
    return results;
}

bool FinishedDocumentsWriter::moveIn(const Download &download, std::vector<QString> &folders) const
{
    FileSystem &fileSystem = FileSystem::instance();
    const QString directory = QFileInfo(download.target).absolutePath();
    fileSystem.mkpath(directory);
    // Every folder from the file's up to the library's may have a new entry (mkpath may have
    // made the ones in between); the library folder itself was there before.
    for (QString folder = directory; folder.startsWith(m_libraryPath);
         folder = QFileInfo(folder).absolutePath()) {
        if (std::find(folders.cbegin(), folders.cend(), folder) == folders.cend())
            folders.push_back(folder);
        if (folder.size() <= m_libraryPath.size())
            break;
    }
    // The contents are on the disk already; the folders are flushed once every file of the
    // group is in place, each once.
    const pefs::ReplaceResult result = fileSystem.durableMoveIn(
        download.temporary, download.target, {.flushContents = false, .flushFolder = false});
    if (result == pefs::ReplaceResult::Replaced)
        return true;
    LOG_WARNING(lcSynchronizer, "Failed moving download in place; {} to {}", download.temporary,
                download.target);
    return false;
}

void FinishedDocumentsWriter::keepSyncedCopies(const std::vector<const Document *> &documents) const
{
    // Only a copy that is byte for byte the cloud's version can serve as the common ancestor of
    // a later conflict.
    FileSystem &fileSystem = FileSystem::instance();
    std::vector<const Document *> changed;
    std::vector<QByteArray> contents;
    for (const Document *document : documents) {
        QByteArray bytes = fileSystem.readFile(document->metadataPath, FileSystem::MaxReadSize);
        if (bytes.isEmpty() || hashData(bytes).toByteArray() != document->metadataHash)
            continue;
        // A document synced for the first time has no copy yet, which is no failure to read.
        if (fileSystem.exists(document->syncedPath)
            && fileSystem.readFile(document->syncedPath, FileSystem::MaxReadSize) == bytes)
            continue;
        fileSystem.mkpath(QFileInfo(document->syncedPath).absolutePath());
        changed.push_back(document);
        contents.push_back(std::move(bytes));
    }
    std::vector<char> replaced(changed.size(), 0);
    // Each replace flushes its own file; their folder is flushed once after the last rename.
    forEachSideBySide(changed.size(), [&](std::size_t i) {
        replaced[i]
            = fileSystem.durableReplace(changed[i]->syncedPath, contents[i], {.flushFolder = false})
            == pefs::ReplaceResult::Replaced;
    });
    QHash<QString, bool> folderFlushed;
    for (std::size_t i = 0; i < changed.size(); ++i) {
        if (!replaced[i]) {
            LOG_WARNING(lcSynchronizer, "Unable to keep the synced metadata of {}", changed[i]->id);
            continue;
        }
        const QString folder = QFileInfo(changed[i]->syncedPath).absolutePath();
        auto flushed = folderFlushed.find(folder);
        if (flushed == folderFlushed.end())
            flushed = folderFlushed.insert(
                folder,
                fileSystem.sync(changed[i]->syncedPath, FileSystem::SyncScope::FolderEntry));
        if (!flushed.value())
            LOG_WARNING(lcSynchronizer, "Unable to keep the synced metadata of {}", changed[i]->id);
    }
}

} // namespace qzsync
