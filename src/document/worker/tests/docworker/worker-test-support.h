#pragma once

// A notebook with a few pages in a temporary library, its worker, and a thread-safe record
// of the signals the worker emits on its own thread.

#include "worker/documentworker.h"
#include "worker/page/pageio.h"

#include "../page/page-test-support.h"

#include "entryfile/pagemap.h"

#include "crdt/uuid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace workertest {

// The worker's signals as they arrive, on whichever thread.
struct Recorder
{
    void add(QString entry)
    {
        std::lock_guard lock(mutex);
        entries.push_back(std::move(entry));
    }
    std::vector<QString> snapshot() const
    {
        std::lock_guard lock(mutex);
        return entries;
    }
    int count(const QString &prefix) const
    {
        std::lock_guard lock(mutex);
        return static_cast<int>(
            std::count_if(entries.begin(), entries.end(),
                          [&](const QString &e) { return e.startsWith(prefix); }));
    }

    mutable std::mutex mutex;
    std::vector<QString> entries;
};

// The worker settings every worker made while it lives starts with; the defaults again
// afterwards, so that later tests see none of it.
struct ScopedWorkerSettings
{
    explicit ScopedWorkerSettings(const DocumentWorkerSettings &settings)
    {
        DocumentWorker::setGlobalWorkerSettings(settings);
    }
    ~ScopedWorkerSettings() { DocumentWorker::setGlobalWorkerSettings({}); }
};

struct WorkerFixture
{
    explicit WorkerFixture(int pages = 3)
        : files(dir.path(), entry::Id(QUuid::createUuid())),
          pageMap(crdt::Uuid::fromQUuid(pagetest::kAuthor))
    {
        for (int i = 0; i < pages; ++i)
            pageMap.addPage(pagetest::newId(), QStringLiteral("Blank"), -1, InsertMode::Normal);
    }

    ~WorkerFixture() { worker.reset(); }

    // Without a hook the document lock is always given.
    void make(IDocumentWorker::PageLockCallback lockHook = {})
    {
        worker = std::make_unique<DocumentWorker>();
        IDocumentWorker::Setup setup;
        setup.files = files;
        setup.fileType = QStringLiteral("notebook");
        setup.pageMap = pageMap;
        setup.author = crdt::Uuid::fromQUuid(pagetest::kAuthor);
        setup.pageLock = std::move(lockHook);
        worker->applySetup(setup);
        QObject::connect(
            worker.get(), &DocumentWorker::jobCompleted, worker.get(),
            [this](qulonglong id) { record.add(QStringLiteral("done %1").arg(id)); },
            Qt::DirectConnection);
        QObject::connect(
            worker.get(), &IDocumentWorker::linesStored, worker.get(),
            [this](int, const QString &id, qlonglong) { record.add("stored " + id); },
            Qt::DirectConnection);
        QObject::connect(
            worker.get(), &DocumentWorker::pageStatusChanged, worker.get(),
            [this](const QString &id, const Page::Status &status) {
                record.add(QStringLiteral("status %1 %2").arg(id).arg(int(status.code)));
            },
            Qt::DirectConnection);
    }

    QString pageId(int index) const { return pageMap.pageIdAt(index); }

    // Runs on the page's scene on the worker thread and waits for it, without the flush of
    // deferred stores that completeJobs makes.
    bool onScene(const QString &id, std::function<void(Scene &)> work)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto finished = std::make_shared<std::atomic<bool>>(false);
        worker->requestThreadSceneCallback(id, [work, done](Scene *scene) {
            work(*scene);
            done->store(true);
            return true;
        });
        worker->requestThreadCallback([finished] { finished->store(true); });
        return QTest::qWaitFor([&] { return finished->load(); }, 10000) && done->load();
    }

    // An edit through the page's undo stack, as a user's stroke is.
    bool drawStroke(const QString &id, float x = 0)
    {
        return onScene(id, [x](Scene &scene) {
            scene.ensureLayer();
            (void)scene.addLine(scene.layerIdAt(0), pagetest::strokeOf(6, x));
        });
    }

    // The tile the worker renders of the page, null when it sent none in time.
    QImage renderTile(const QString &id, const DocumentWorker::TileRequest &request)
    {
        auto tile = std::make_shared<std::pair<std::mutex, std::optional<QImage>>>();
        const QMetaObject::Connection connection = QObject::connect(
            worker.get(), &DocumentWorker::tileReady, worker.get(),
            [tile](qulonglong, const QString &, const QImage &image) {
                std::lock_guard lock(tile->first);
                tile->second = image;
            },
            Qt::DirectConnection);
        worker->requestRenderTile(id, request);
        const bool done = worker->completeJobs();
        QObject::disconnect(connection);
        std::lock_guard lock(tile->first);
        return done && tile->second ? *tile->second : QImage();
    }

    static int strokesInFile(const entry::Files &files, const QString &id)
    {
        return pagetest::loadedStrokeCount(files, id);
    }

    qztest::TempDir dir;
    fstest::FailingFileSystem fileSystem;
    entry::Files files;
    PageMap pageMap;
    std::unique_ptr<DocumentWorker> worker;
    Recorder record;
};

} // namespace workertest
