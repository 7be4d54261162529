/*
 * Bundles the objects that support editing and painting of a scene behind the ISceneHelpers
 * interface. The template renderer, action stack and participant exist as long as the helpers do,
 * while the two managers come and go with the root text. Adding lines and highlights is passed on
 * to free functions, and painting to the renderer and the managers.
 */
#include "scene/model/scene-helpers.h"

#include "anchors/scene-addline.h"
#include "editing/scene-addhighlight.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/anchors/scenecheckboxmanager.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/model/scene.h"
#include "scene/templates/scenetemplaterenderer.h"

namespace {

class SceneHelpers final : public scene::ISceneHelpers
{
public:
    explicit SceneHelpers(Scene &scene)
        : m_scene(scene),
          m_templateRenderer(std::make_unique<SceneTemplateRenderer>(&scene)),
          m_actionStack(std::make_unique<SceneActionStack>(&scene)),
          m_participant(std::make_unique<SceneParticipant>(&scene))
    {
        // The renderer is the receiver, so Qt drops the connection when it is destroyed.
        QObject::connect(&scene, &Scene::explicitPaperSizeChanged, m_templateRenderer.get(),
                         &SceneTemplateRenderer::updateTemplate);
    }

    SceneActionStack *actionStack() const override { return m_actionStack.get(); }
    SceneParticipant *participant() const override { return m_participant.get(); }
    // Same object as participant(), seen through its text interface.
    scene::ITextFrontEnd *textFrontEnd() const override { return m_participant.get(); }
    SceneTemplateRenderer *templateRenderer() const override { return m_templateRenderer.get(); }
    // Null while no root text is attached, as is checkboxManager(), so callers must check.
    SceneAnchorManager *anchorManager() const override { return m_anchorManager.get(); }
    SceneCheckboxManager *checkboxManager() const override { return m_checkboxManager.get(); }

    void sceneReset() override { m_actionStack->clear(); }

    void rootTextAttached(SceneTextItem &text) override
    {
        // Both managers are built for this very text, so attaching another one replaces them.
        m_anchorManager = std::make_unique<SceneAnchorManager>(&text);
        m_checkboxManager = std::make_unique<SceneCheckboxManager>(&m_scene, &text);
    }

    void rootTextDropped() override
    {
        m_checkboxManager.reset();
        m_anchorManager.reset();
    }

    SceneLink checkboxLinkAt(const QPointF &point) const override
    {
        // Without a manager or without checkboxes the answer is a default SceneLink.
        if (m_checkboxManager && m_checkboxManager->hasCheckboxes())
            return m_checkboxManager->checkboxLink(point);
        return SceneLink();
    }

    int addLine(crdt::Id layerId, const ::Line &line) override
    {
        // The qualification is needed: inside the class, the plain name finds this member.
        return scene::addLine(m_scene, layerId, line);
    }

    bool addSnappedHighlightLine(crdt::Id layerId, const ::Line &line) override
    {
        return scene::addSnappedHighlightLine(m_scene, layerId, line);
    }

    void paintBackground(SceneRenderContext &context) override
    {
        m_templateRenderer->paintBackground(context);
    }

    void paintOverlays(SceneRenderContext &context) override
    {
        // Each overlay needs its manager and that manager's visualization switched on; checkbox
        // marks paint after anchor marks.
        if (m_anchorManager && m_anchorManager->visualizationEnabled())
            m_anchorManager->paintDebug(context);
        if (m_checkboxManager && m_checkboxManager->visualizationEnabled())
            m_checkboxManager->paintDebug(context);
    }

private:
    // Held by reference, so the scene must outlive the helpers.
    Scene &m_scene;
    // Destroyed in the reverse order: the text front end first, the template renderer last.
    std::unique_ptr<SceneTemplateRenderer> m_templateRenderer;
    std::unique_ptr<SceneActionStack> m_actionStack;
    std::unique_ptr<SceneAnchorManager> m_anchorManager;
    std::unique_ptr<SceneCheckboxManager> m_checkboxManager;
    std::unique_ptr<SceneParticipant> m_participant;
};

} // namespace

std::unique_ptr<scene::ISceneHelpers> scene::makeSceneHelpers(Scene &scene)
{
    return std::make_unique<SceneHelpers>(scene);
}
