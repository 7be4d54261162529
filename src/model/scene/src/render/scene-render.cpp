/*
 * Runs one render pass over a scene, back to front: background, root text, node tree, overlays.
 * begin() creates the stroke renderer and starts the timer, so it must come before the painting
 * and the timer readings; end() closes the pass.
 */
#include "scene/model/scene.h"

#include "items/scene-log.h"
#include "scene/render/scenerendercontext.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

namespace {

float renderPassMilliseconds(const QElapsedTimer &timer)
{
    return static_cast<float>(timer.nsecsElapsed()) / 1e6f;
}

} // namespace

void Scene::render(SceneRenderContext &context)
{
    if (context.targetRect.isNull()) {
        LOG_DEBUG(lcScene, "(scene) nothing to draw, skipping render pass");
        return;
    }
    context.begin();
    const float beginDone = renderPassMilliseconds(context.timer);

    if (m_info.backgroundVisible.value && context.drawTemplate)
        m_helpers->paintBackground(context);
    const float templateDone = renderPassMilliseconds(context.timer);

    if (m_rootText && m_info.rootDocumentVisible.value && context.drawRootText) {
        const std::lock_guard lock(scene::textRenderingMutex);
        const QRectF textRect = m_rootText->paintedRect();
        // The mapped text box is rounded outwards to whole pixels, so text that covers only part
        // of a border pixel is still painted.
        if (context.transform.mapRect(textRect).toAlignedRect().intersects(context.targetRect))
            m_rootText->paint(context);
    }
    const float rootTextDone = renderPassMilliseconds(context.timer);

    rootNode().paint(context);
    const float treeDone = renderPassMilliseconds(context.timer);

    m_helpers->paintOverlays(context);
    context.end();

    // The readings are cumulative: 2, 5 and 9 ms yield template=3 and rootDoc=4. Overlays and
    // end() count only in the total.
    LOG_DEBUG(lcScene,
              "(scene) rendered in {:.3f}ms, begin={:.3f}, template={:.3f}, rootDoc={:.3f}, "
              "tree={:.3f}",
              renderPassMilliseconds(context.timer), beginDone, templateDone - beginDone,
              rootTextDone - templateDone, treeDone - rootTextDone);
}
