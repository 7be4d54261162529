// The side file of text highlights of pages stored before version 6: one array per layer,
// in layer order, of {"rects", "start", "length", "text", "color"} objects.

#include "worker/page/pageio.h"

#include "page-log.h"

#include "scene/model/scene.h"
#include "scene/text/sceneglyphrange.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Missing or mistyped values fall back to Qt's JSON defaults instead of failing: a rect without
// "width" gets width 0, an entry without "text" an empty string. Even an empty object therefore
// yields an item.
std::shared_ptr<SceneGlyphRangeItem> highlightFromJson(const QJsonObject &object)
{
    QList<QRectF> rects;
    const QJsonArray rectArray = object.value(QStringLiteral("rects")).toArray();
    for (const QJsonValue &value : rectArray) {
        const QJsonObject rect = value.toObject();
        rects.append(QRectF(rect.value(QStringLiteral("x")).toDouble(),
                            rect.value(QStringLiteral("y")).toDouble(),
                            rect.value(QStringLiteral("width")).toDouble(),
                            rect.value(QStringLiteral("height")).toDouble()));
    }
    return std::make_shared<SceneGlyphRangeItem>(
        object.value(QStringLiteral("start")).toInt(),
        object.value(QStringLiteral("length")).toInt(),
        object.value(QStringLiteral("text")).toString(), rects,
        static_cast<::Line::Color>(object.value(QStringLiteral("color")).toInt()), 0xFF000000u);
}

} // namespace

// Arrays are matched to layers by position, so the scene must already hold its layers, and the
// calling thread must hold the page's lock, which Page::scene() asserts.
bool PageIO::loadHighlights(Page &page, const QString &path)
{
    FileSystem &fs = FileSystem::instance();
    if (!fs.exists(path))
        return false;
    const QByteArray bytes = fs.readFile(path, FileSystem::MaxReadSize);
    // Bytes that are not JSON, or lack the "highlights" key, give an empty array here; the loop
    // then does nothing and the result is true.
    const QJsonArray layersJson
        = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("highlights")).toArray();
    Scene &scene = page.scene();
    const QList<Scene::LayerState> layers = scene.layerStates();
    for (qsizetype i = 0; i < layersJson.size(); ++i) {
        // With two layers in the scene, a third array (i = 2) ends the load with false, while
        // highlights already put into the first two stay there.
        if (i >= layers.size()) {
            LOG_WARNING(lcPageIO, "invalid layer number {}", i);
            return false;
        }
        const auto node = scene.tree().findNode(layers.at(i).id);
        if (!node)
            continue;
        const QJsonArray highlights = layersJson.at(i).toArray();
        // The array index is passed on as the position: 0, 1, 2 and so on.
        for (qsizetype n = 0; n < highlights.size(); ++n)
            node->insertItemAt(highlightFromJson(highlights.at(n).toObject()),
                               static_cast<std::int32_t>(n));
    }
    return true;
}
