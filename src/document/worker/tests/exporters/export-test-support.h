#pragma once

// Exporters driven the way the document worker drives them, over pages that hold their lock
// and a scene, in a temporary library with a file-system service that fails on demand.

#include "../page/page-test-support.h"

#include "worker/documentexporter.h"

#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetreenode.h"
#include "scene/text/sceneglyphrange.h"
#include "scene/text/scenetextitem.h"

#include "crdt/textdocument.h"

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

namespace exporttest {

// The export rectangle of an empty portrait page.
inline const QRect PortraitPage(-702, 0, 1404, 1872);

struct ExportLibrary
{
    ExportLibrary() : files(dir.path() + QLatin1Char('/'), entry::Id(QUuid::createUuid())) { }

    // A page with its lock held and an empty scene.
    pagetest::HeldPage &addPage()
    {
        pages.push_back(std::make_unique<pagetest::HeldPage>(files, pagetest::newId()));
        return *pages.back();
    }
    Scene &sceneAt(std::size_t index) { return pages.at(index)->page.scene(); }

    // The fields the worker fills before beginExport.
    void prepare(DocumentExporter &exporter, const QString &name = QStringLiteral("Notes"))
    {
        exporter.files = files;
        exporter.documentName = name;
        exporter.baseName = FileSystem::sanitizeFileName(name);
        exporter.fileType = QStringLiteral("notebook");
        if (exporter.pages.isEmpty()) {
            for (std::size_t i = 0; i < pages.size(); ++i)
                exporter.pages.append(static_cast<int>(i));
        }
    }

    // beginExport, every position of pages through exportPage with its page, endExport;
    // perPage fills the page's images first. False when beginExport failed.
    bool run(DocumentExporter &exporter,
             const std::function<void(DocumentExporter &, int position)> &perPage = {})
    {
        if (!exporter.beginExport()) {
            exporter.endExport();
            return false;
        }
        for (qsizetype i = 0; i < exporter.pages.size(); ++i) {
            const int index = exporter.pages.at(i);
            if (perPage)
                perPage(exporter, static_cast<int>(i));
            exporter.exportPage(&pages.at(std::size_t(index))->page, static_cast<int>(i));
        }
        exporter.endExport();
        return true;
    }

    qztest::TempDir dir;
    fstest::FailingFileSystem fileSystem;
    entry::Files files;
    std::vector<std::unique_ptr<pagetest::HeldPage>> pages;
};

inline LinePoint pointAt(float x, float y, float width = 4.0f)
{
    LinePoint point;
    point.x = x;
    point.y = y;
    point.setWidth(width);
    point.press = 200;
    return point;
}

// A stroke of a tool from one point to another in steps of about two page pixels.
inline Line strokeBetween(QPointF from, QPointF to, Line::Tool tool = Line::Finelinerv2,
                          Line::Color color = Line::Black, float width = 4.0f)
{
    Line line;
    line.setTool(tool);
    line.color = color;
    const int steps = std::max(2, static_cast<int>(QLineF(from, to).length() / 2.0));
    for (int i = 0; i <= steps; ++i) {
        const QPointF at = from + (to - from) * (double(i) / steps);
        line.points.append(pointAt(float(at.x()), float(at.y()), width));
    }
    return line;
}

inline void addLines(Scene &scene, const QList<Line> &lines)
{
    scene.ensureLayer();
    const auto node = scene.tree().findNode(scene.layerIdAt(0));
    QList<SceneItemPtr> items;
    for (const Line &line : lines)
        items.append(std::make_shared<SceneLineItem>(line));
    node->appendItems(items);
    scene.updateBoundingRects(Scene::Items);
}

// Typed text on the page, width 900 at (-450, 234) as a new page has it.
inline SceneTextItem &typeText(Scene &scene, const QString &text)
{
    auto item = std::make_shared<SceneTextItem>(scene.authors(), nullptr);
    scene.setRootTextItem(item);
    scene.setRootDocumentTextWidth(900);
    static std::uint64_t counter = 1000;
    const crdt::Id first(1, counter);
    counter += static_cast<std::uint64_t>(text.size());
    item->crdtDocument().insertText(text, item->crdtDocument().length(),
                                    {first, crdt::Id(1, counter - 1)});
    return *item;
}

} // namespace exporttest
