#pragma once

// Cutting a picture of the page out along a lasso stroke: the area is rendered as the page
// looks without its selection, clipped to the lasso, trimmed to its visible pixels and
// handed back to the GUI thread as a new image item.

#include "scene/items/line.h"
#include "scene/items/sceneitem.h"
#include "scene/render/renderer.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>

#include <memory>

class Scene;

// Carries the snippet from the worker thread to the controller.
class SnippetBridge : public QObject
{
    Q_OBJECT

public:
    SnippetBridge() = default;

Q_SIGNALS:
    void snippetReady(QList<std::shared_ptr<SceneItem>> items);
};

// The look of a snippet: antialiased, with the template and the page text, without the
// selected items, the text cursor or the text selection, on white.
class SnippetRenderConfig : public scene::renderer::Renderer::IConfigurator
{
public:
    void configureForeignLayer(scene::ForeignLayerRenderRequest &request) const override;
    void configureContext(SceneRenderContext &context) const override;
};

namespace snippet {

// The area at one pixel per scene unit; null for an empty area.
QImage renderSceneArea(Scene *scene, const QRect &area);

// The smallest rectangle holding every pixel that is not fully transparent, for the 32-bit
// formats; null when there is none or the format is another.
QRect opaqueBounds(const QImage &image);

// The rendered area clipped to the lasso (placed relative to area's top left) and trimmed;
// null when nothing of it shows.
QImage cutOut(const QImage &rendered, const Line &stroke, const QPointF &areaTopLeft);

} // namespace snippet
