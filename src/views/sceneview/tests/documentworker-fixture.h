#pragma once

// A notebook of blank pages in a temporary library, open on its running document worker,
// with the waits that tests on the GUI thread need: for every job posted so far, and for
// work run on a page's scene on the worker thread.

#include "failing-file-system.h"

#include "testsupport/fixtures.h"

#include "entryfile/entry-files.h"
#include "entryfile/pagemap.h"
#include "worker/documentworker.h"

#include "crdt/uuid.h"

#include "scene/model/scene.h"

#include <QCoreApplication>
#include <QTest>
#include <QUuid>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>

namespace sceneviewtest {

// Generous: a stroke of 30,000 points takes long to thin in a debug build on a busy machine.
inline constexpr int kJobTimeoutMs = 120000;

inline const QUuid kAuthor = QUuid("{0b7e4c11-2a3d-4e5f-9a6b-7c8d9e0f1a2b}");

struct DocumentWorkerFixture
{
    explicit DocumentWorkerFixture(int pages)
        : files(dir.path(), entry::Id(QUuid::createUuid())), pageMap(crdt::Uuid::fromQUuid(kAuthor))
    {
        for (int i = 0; i < pages; ++i)
            pageMap.addPage(QUuid::createUuid().toString(QUuid::WithoutBraces),
                            QStringLiteral("Blank"), -1, InsertMode::Normal);
        worker = std::make_unique<DocumentWorker>();
        IDocumentWorker::Setup setup;
        setup.files = files;
        setup.fileType = QStringLiteral("notebook");
        setup.pageMap = pageMap;
        setup.author = crdt::Uuid::fromQUuid(kAuthor);
        worker->applySetup(setup);
        worker->start();
    }

    ~DocumentWorkerFixture()
    {
        worker.reset();
        // What the worker's last jobs handed back for deletion on this thread.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    DocumentWorkerFixture(const DocumentWorkerFixture &) = delete;
    DocumentWorkerFixture &operator=(const DocumentWorkerFixture &) = delete;

    QString pageId(int index = 0) const { return pageMap.pageIdAt(index); }

    // Waits until every job posted so far has run and what they emitted has reached the
    // GUI thread.
    bool settle()
    {
        // Connected before the job is posted: a completion reported in between would be
        // missed.
        bool completed = false;
        quint64 job = std::numeric_limits<quint64>::max();
        QMetaObject::Connection connection
            = QObject::connect(worker.get(), &DocumentWorker::jobCompleted, worker.get(),
                               [&completed, &job](quint64 id) { completed |= id >= job; });
        job = worker->requestThreadCallback([] {});
        const bool ok = QTest::qWaitFor([&] { return completed; }, kJobTimeoutMs);
        QObject::disconnect(connection);
        QCoreApplication::processEvents();
        return ok;
    }

    // Runs on the page's scene on the worker thread and waits for it; with flush the scene
    // then announces what it marked dirty. False when the job was dropped.
    bool onScene(const QString &id, std::function<void(Scene &)> work, bool flush = true)
    {
        auto ran = std::make_shared<std::atomic<bool>>(false);
        worker->requestThreadSceneCallback(id, [work, ran, flush](Scene *scene) {
            work(*scene);
            ran->store(true);
            return flush;
        });
        return settle() && ran->load();
    }

    qztest::TempDir dir;
    fstest::FailingFileSystem fileSystem;
    entry::Files files;
    PageMap pageMap;
    std::unique_ptr<DocumentWorker> worker;
};

} // namespace sceneviewtest
