#pragma once

// A library folder with one document for the page tests, and scenes with strokes.

#include "worker/page/page.h"
#include "worker/page/pageio.h"

#include "failing-file-system.h"

#include "testsupport/fixtures.h"
#include "testsupport/qstring-print.h"

#include "entryfile/entry-files.h"

#include "scene/items/line.h"
#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"

#include <QUuid>

namespace pagetest {

inline QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

inline Line strokeOf(int points, float x0 = 0)
{
    Line line;
    line.setTool(Line::Ballpointv2);
    for (int i = 0; i < points; ++i) {
        LinePoint point;
        point.x = x0 + static_cast<float>(i);
        point.y = static_cast<float>(i % 50);
        point.setWidth(2.0f);
        point.press = 200;
        line.points.append(point);
    }
    return line;
}

// Appends count lines to the first layer without the undo stack.
inline void appendStrokes(Scene &scene, int count, int points = 8, float x0 = 0)
{
    scene.ensureLayer();
    const auto node = scene.tree().findNode(scene.layerIdAt(0));
    QList<SceneItemPtr> items;
    for (int i = 0; i < count; ++i)
        items.append(std::make_shared<SceneLineItem>(strokeOf(points, x0 + i)));
    node->appendItems(items);
}

inline int strokeCount(const Scene &scene)
{
    int count = 0;
    for (const auto &node : scene.tree().sortedNodes())
        count += static_cast<int>(node->items(SceneItem::Line).size());
    return count;
}

inline const QUuid kAuthor = QUuid("{5f1c6a2e-8d5b-4c8a-9a5e-0d4b1e2f3a4b}");

// A page that holds its lock and a scene with the local author set.
struct HeldPage
{
    explicit HeldPage(const entry::Files &files, const QString &id)
    {
        page.lock();
        page.ensureScene(files, id);
        page.scene().setAuthor(kAuthor, false, true);
        page.setStatus({Page::StatusCode::Ready, {}});
    }
    ~HeldPage() { page.unlock(); }
    Page page;
};

// The strokes of the page as an ordinary load finds them; -1 when it does not load.
inline int loadedStrokeCount(const entry::Files &files, const QString &pageId)
{
    Page page;
    page.lock();
    const auto result = PageIO::loadPage(page, {files, pageId}, {});
    const int count
        = result.status == PageIO::LoadPageStatus::Success ? strokeCount(page.scene()) : -1;
    page.unlock();
    return count;
}

struct LibraryFixture
{
    LibraryFixture() : files(dir.path(), entry::Id(QUuid::createUuid())), pageId(newId()) { }
    QString pagePath() const { return files.pageLinesPath(pageId); }

    qztest::TempDir dir;
    fstest::FailingFileSystem fileSystem;
    entry::Files files;
    QString pageId;
};

} // namespace pagetest
