/*
 * Turns a highlighter stroke into a glyph range item and pushes an action that adds it to a layer.
 * Glyphs come from the root text under the stroke's bounds or, without a root text, from the
 * foreign layer; the snapping step then picks the run to cover.
 */
#include "editing/scene-addhighlight.h"

#include "scene/model/scene.h"

#include "actions/scenetextaction-log.h"

#include "editing/highlightsnapping.h"
#include "scene/actions/sceneactionstack.h"
#include "scene/actions/sceneitemactions.h"
#include "scene/text/sceneglyphrange.h"

#include "shared/log.h"

bool scene::addSnappedHighlightLine(Scene &scene, crdt::Id layerId, const ::Line &line)
{
    if (line.pointCount() == 0) {
        LOG_WARNING(lcSceneAction, "addSnappedHighlightLine: empty line");
        return false;
    }
    if (layerId.counter() == 0) {
        LOG_WARNING(lcSceneAction, "addSnappedHighlightLine: invalid layer");
        return false;
    }
    const std::shared_ptr<SceneTextItem> text = scene.rootText();
    QList<Glyph> glyphs;
    int firstPosition = 0;
    if (text)
        std::tie(glyphs, firstPosition) = text->glyphsInRect(line.boundingRect());
    else if (const scene::IForeignLayer *foreign = scene.foreignLayer())
        glyphs = foreign->glyphs();
    const GlyphSnapResult snapped = snapHighlighterToText(glyphs, line);
    if (snapped.length <= 0)
        return false;
    // The snapped start counts from the first glyph handed in, so a start of 3 with firstPosition
    // 40 gives 43. Foreign glyphs keep firstPosition at 0.
    auto range = std::make_shared<SceneGlyphRangeItem>(
        firstPosition + snapped.start, snapped.length, snapped.texts.join(QString()), snapped.rects,
        line.color, line.argbCode);
    if (text)
        range->bindToText(*text);
    return scene.actionStack()->push(std::make_shared<SceneAddItemActionCrdt>(layerId, range));
}
