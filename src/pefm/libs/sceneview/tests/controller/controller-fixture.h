#pragma once

// A notebook in a temporary library with its running worker, and controllers of its pages
// that have finished their first job.

#include "sceneview/scenecontroller.h"

#include "failing-file-system.h"

#include "testsupport/fixtures.h"
#include "testsupport/qstring-print.h"

#include "entryfile/entry-files.h"
#include "entryfile/pagemap.h"

#include "crdt/uuid.h"

#include "scene/line.h"
#include "scene/scene.h"
#include "scene/sceneactionstack.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>

namespace controllertest {

// Generous: a stroke of 30,000 points takes long to thin in a debug build on a busy machine.
inline constexpr int kJobTimeoutMs = 120000;

inline const QUuid kAuthor = QUuid("{0b7e4c11-2a3d-4e5f-9a6b-7c8d9e0f1a2b}");

inline Line strokeAt(float x0, float y0, int points = 12, Line::Tool tool = Line::Ballpointv2)
{
    Line line;
    line.setTool(tool);
    for (int i = 0; i < points; ++i) {
        LinePoint point;
        point.x = x0 + static_cast<float>(i) * 4;
        point.y = y0 + static_cast<float>(i % 7);
        point.setWidth(2.0f);
        point.press = 200;
        line.points.append(point);
    }
    return line;
}

inline SceneClipboardText clipboardOf(const QString &text, const QImage &image = {})
{
    SceneClipboardText content;
    content.text = text;
    content.image = image;
    return content;
}

struct ControllerFixture
{
    explicit ControllerFixture(int pages = 1)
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

    ~ControllerFixture()
    {
        controllers.clear();
        worker.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString pageId(int index = 0) const { return pageMap.pageIdAt(index); }

    // A controller whose first job has run and whose mirror holds the scene's state.
    std::shared_ptr<SceneController> controller(int index = 0)
    {
        auto made = SceneController::create(worker.get(), pageId(index));
        QSignalSpy updated(made.get(), &SceneController::updated);
        if (made->updating())
            updated.wait(kJobTimeoutMs);
        settle();
        controllers.push_back(made);
        return made;
    }

    // Waits until every job posted so far has run and what they emitted has reached the
    // GUI thread.
    bool settle()
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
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

    // Runs on the page's scene on the worker thread and waits for it.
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

    // The undo steps of the first page.
    int undoCount()
    {
        int count = 0;
        onScene(
            pageId(), [&](Scene &scene) { count = scene.actionStack()->undoCount(); }, false);
        return count;
    }

    qztest::TempDir dir;
    fstest::FailingFileSystem fileSystem;
    entry::Files files;
    PageMap pageMap;
    std::unique_ptr<DocumentWorker> worker;
    std::vector<std::shared_ptr<SceneController>> controllers;
};

} // namespace controllertest
