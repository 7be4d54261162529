#pragma once

// A notebook of the test's own in a temporary library, with the program's document worker
// registered, so that a scene view acquires a real worker for it; and the waits a test of a
// view needs.

#include "sceneview/sceneview.h"

#include "tile-test-support.h"

#include "entry/document.h"
#include "entry/documentworker.h"
#include "entry/qmldocumentwrapper.h"
#include "entryfile/entry-id.h"
#include "worker/documentworker.h"
#include "worker/workerregistration.h"

#include "crdt/uuid.h"

#include <QCoreApplication>
#include <QTest>
#include <QUuid>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>

namespace viewtest {

// Generous: the first load of a page in a debug build on a busy machine.
inline constexpr int kViewTimeoutMs = 60000;

inline const QUuid kViewAuthor = QUuid("{6f1d2e3c-4b5a-4978-8c6d-1e2f3a4b5c6d}");

struct NotebookFixture
{
    explicit NotebookFixture(int pages = 2, const QString &root = {})
    {
        registerDocumentWorker();
        document = std::make_shared<Document>(entry::Id(entry::createUuidString()),
                                              root.isEmpty() ? dir.path() : root,
                                              crdt::Uuid::fromQUuid(kViewAuthor));
        document->setCurrentFormatVersion();
        document->setVisibleName(QStringLiteral("Notes"));
        document->setFileType(Document::FileType::Notebook);
        QStringList ids;
        for (int i = 0; i < pages; ++i)
            ids.append(entry::createUuidString());
        document->setPageAndTemplateLists(ids, {}, {});
        wrapper = std::make_unique<QmlDocumentWrapper>(document);
    }

    ~NotebookFixture()
    {
        wrapper.reset();
        if (document)
            (void)document->finishDocumentWorker();
        document.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setDocumentWorkerFactory({});
    }

    QString pageId(int index) const { return document->pageIdAt(index); }

    // Until every job queued on the worker so far has run and what it emitted has arrived.
    static bool settle(DocumentWorker *worker)
    {
        if (!worker)
            return false;
        bool completed = false;
        quint64 job = std::numeric_limits<quint64>::max();
        const QMetaObject::Connection connection
            = QObject::connect(worker, &DocumentWorker::jobCompleted, worker,
                               [&completed, &job](quint64 id) { completed |= id >= job; });
        job = worker->requestThreadCallback([] {});
        const bool ok = QTest::qWaitFor([&] { return completed; }, kViewTimeoutMs);
        QObject::disconnect(connection);
        QCoreApplication::processEvents();
        return ok;
    }

    qztest::TempDir dir;
    fstest::FailingFileSystem fileSystem;
    std::shared_ptr<Document> document;
    std::unique_ptr<QmlDocumentWrapper> wrapper;
};

inline bool waitForStatus(const SceneView &view, SceneView::Status status,
                          int timeout = kViewTimeoutMs)
{
    return QTest::qWaitFor([&] { return view.status() == status; }, timeout);
}

// Active, with its first complete tile set.
inline bool waitUntilShown(const SceneView &view, int timeout = kViewTimeoutMs)
{
    return QTest::qWaitFor(
        [&] { return view.status() == SceneView::Active && !view.awaitingInitialTileSet(); },
        timeout);
}

// Binds the view to a page of the notebook and waits until it shows it.
inline bool showPage(SceneView &view, NotebookFixture &notebook, int page)
{
    view.setDocumentWrapper(notebook.wrapper.get());
    view.setPageId(notebook.pageId(page));
    return waitUntilShown(view);
}

} // namespace viewtest
