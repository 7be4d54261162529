#pragma once

// The helpers a scene owns whose code builds on the model: the undo stack, the text front
// end and the template renderer for as long as the scene lives, the anchor and checkbox
// managers for as long as it has a root text. The model reaches them only through this
// interface, so that it does not depend on the layers that define them; those layers make
// them for each scene (makeSceneHelpers), which its owner hands the scene.

#include "scene/model/scenelink.h"

#include "crdt/id.h"

#include <QPointF>

#include <memory>

class Line;
class Scene;
class SceneActionStack;
class SceneAnchorManager;
class SceneCheckboxManager;
class SceneParticipant;
class SceneRenderContext;
class SceneTemplateRenderer;
class SceneTextItem;

namespace scene {
class ITextFrontEnd;

class ISceneHelpers
{
public:
    virtual ~ISceneHelpers() = default;

    virtual SceneActionStack *actionStack() const = 0;
    virtual SceneParticipant *participant() const = 0;
    // The participant, as the areas below editing know it.
    virtual ITextFrontEnd *textFrontEnd() const = 0;
    virtual SceneTemplateRenderer *templateRenderer() const = 0;
    // Null while there is no root text.
    virtual SceneAnchorManager *anchorManager() const = 0;
    virtual SceneCheckboxManager *checkboxManager() const = 0;

    // The scene was emptied for (re)loading.
    virtual void sceneReset() = 0;
    // The managers point at the root text: they are made for each new one and go before it.
    virtual void rootTextAttached(SceneTextItem &text) = 0;
    virtual void rootTextDropped() = 0;
    // The link of the checkbox under point (scene coordinates); empty when none.
    virtual SceneLink checkboxLinkAt(const QPointF &point) const = 0;

    // A stroke into a layer as Scene::addLine and Scene::addSnappedHighlightLine describe
    // it: through the undo stack, anchored and checked against the checkboxes.
    virtual int addLine(crdt::Id layerId, const ::Line &line) = 0;
    virtual bool addSnappedHighlightLine(crdt::Id layerId, const ::Line &line) = 0;

    // The template, under everything else of a render pass.
    virtual void paintBackground(SceneRenderContext &context) = 0;
    // The managers' visualisations when enabled, over everything else.
    virtual void paintOverlays(SceneRenderContext &context) = 0;
};

// Called once by each scene while it is constructed.
using SceneHelpersMaker = std::unique_ptr<ISceneHelpers> (*)(Scene &scene);

// Editing's helpers (scene_editing): the undo stack, the participant, the template renderer,
// the anchors and checkboxes.
std::unique_ptr<ISceneHelpers> makeSceneHelpers(Scene &scene);

} // namespace scene
