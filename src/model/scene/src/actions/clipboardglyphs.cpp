/*
 * Carries glyph ranges, which mark stretches of the page text, from a text selection into
 * clipboard records and back onto a page. extractGlyphs cuts each range to the selection and
 * stores its start relative to the selection's beginning, so insertGlyphs only has to add the
 * position at which the text lands. Rectangles are not copied but worked out anew from the text at
 * the destination. For that reason the pasted text has to be in the root text before insertGlyphs
 * runs.
 */
#include "scene/actions/clipboardglyphs.h"

#include "items/scene-debugtext.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/sceneitemactions.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QLoggingCategory>

#include <algorithm>

// Debug and up are written by default; the copied text itself never is, only positions,
// lengths and ids.
Q_LOGGING_CATEGORY(lcSceneClipboardGlyph, "qz.scene.clipboardglyph", QtDebugMsg)

QList<ClipboardGlyphs> extractGlyphs(const Scene *scene, int start, int end)
{
    QList<ClipboardGlyphs> result;
    if (!scene) {
        LOG_WARNING(lcSceneClipboardGlyph, "extractGlyphs: scene is null");
        return result;
    }
    if (start >= end)
        return result;
    // Records come out in the order of the layer states. Hidden layers give nothing, so a paste
    // does not bring out marks that could not be seen.
    for (const Scene::LayerState &layer : scene->layerStates()) {
        if (!layer.visible)
            continue;
        const SceneTree::NodePtr node = scene->tree().findNode(layer.id);
        if (!node)
            continue;
        const QList<SceneItemPtr> items = node->items(SceneItem::GlyphRange);
        if (items.isEmpty())
            continue;
        LOG_DEBUG(lcSceneClipboardGlyph, "checking {} glyphs in layer: {}", items.size(), layer.id);
        ClipboardGlyphs copied {{}, layer.id};
        for (const SceneItemPtr &item : items) {
            const auto *glyph = dynamic_cast<const SceneGlyphRangeItem *>(item.get());
            if (!glyph) {
                LOG_WARNING(lcSceneClipboardGlyph, "Unable to cast glyph:{}", item->id);
                continue;
            }
            const int glyphStart = glyph->start;
            const int glyphEnd = glyphStart + glyph->length;
            // Ends are exclusive, so a range that only touches the selection is outside. With the
            // selection 10 to 20 and a range 5 to 12, s is 10 and length 2; the copy starts at 0
            // and takes two characters from offset 5 of the range's text.
            if (glyphEnd > start && glyphStart < end) {
                const int s = std::max(glyphStart, start);
                const int length = std::min(end, glyphEnd) - s;
                LOG_DEBUG(lcSceneClipboardGlyph, "Found glyph at {}, len:{}", s - start, length);
                // An empty range inside the selection passes the overlap test, for example start
                // 15 with length 0, and is dropped here.
                if (length > 0)
                    copied.glyphs.append(std::make_shared<SceneGlyphRangeItem>(
                        s - start, length, glyph->text.mid(s - glyphStart, length), QList<QRectF>(),
                        glyph->color, glyph->colorCode));
            } else {
                LOG_DEBUG(lcSceneClipboardGlyph, "Skipping item {}->{} outside:{}->{}", glyphStart,
                          glyphEnd, start, end);
            }
        }
        LOG_DEBUG(lcSceneClipboardGlyph, "Found {} glyphs in layer {}", copied.glyphs.size(),
                  layer.id);
        if (!copied.glyphs.isEmpty())
            result.append(std::move(copied));
    }
    return result;
}

void insertGlyphs(const QList<ClipboardGlyphs> &glyphs, Scene *scene, int position,
                  bool keepSourceLayer)
{
    if (!scene) {
        LOG_WARNING(lcSceneClipboardGlyph, "insertGlyphs: scene is null");
        return;
    }
    const std::shared_ptr<SceneTextItem> &text = scene->rootText();
    if (!text) {
        LOG_WARNING(lcSceneClipboardGlyph, "insertGlyphs: scene has no root text");
        return;
    }
    const crdt::Id current = scene->layerIdAt(scene->currentLayer());
    const int documentLength = text->length();
    for (const ClipboardGlyphs &record : glyphs) {
        // A record whose source layer is no longer on the page goes to the current layer, as does
        // each record when the source layer is not to be kept.
        const crdt::Id target = keepSourceLayer && scene->layerIndexOf(record.layerId) >= 0
            ? record.layerId
            : current;
        QList<SceneItemPtr> items;
        QRectF dirty;
        for (const std::shared_ptr<SceneGlyphRangeItem> &glyph : record.glyphs) {
            const int s = glyph->start + position;
            int length = glyph->length;
            // With a document length of 100, a range starting at 8 with length 6 and pasted at 96
            // would begin at 104 and is skipped. Pasted at 90 it begins at 98 and is shortened to
            // 2, and its text with it.
            if (s >= documentLength) {
                LOG_WARNING(lcSceneClipboardGlyph,
                            "glyph with start:{}, length:{} doesn't fit in document with "
                            "length:{}",
                            s, length, documentLength);
                continue;
            }
            if (s + length > documentLength) {
                length = documentLength - s;
                LOG_INFO(lcSceneClipboardGlyph, "adjusted length to {}", length);
            }
            auto item = std::make_shared<SceneGlyphRangeItem>(s, length, glyph->text.left(length),
                                                              QList<QRectF>(), glyph->color,
                                                              glyph->colorCode);
            // The item was built without rectangles. They have to be resolved before the loop
            // below, which unites them into the area to repaint.
            item->bindToText(*text);
            item->resolveVisualPosition(*text, true);
            LOG_DEBUG(lcSceneClipboardGlyph, "Creating glyph at {}, len:{} in layer:{}",
                      item->start, item->length, target);
            for (const QRectF &rect : std::as_const(item->rects))
                dirty = dirty.united(rect);
            items.append(std::move(item));
        }
        // An add action has one parent node, so each record is pushed as an action of its own.
        scene->actionStack()->push(std::make_shared<SceneAddItemsActionCrdt>(target, items));
        // The rectangles are in the target node's coordinates and are mapped to the page first;
        // the empty id goes with page coordinates.
        if (dirty.width() > 0 && dirty.height() > 0)
            scene->markDirty(scene->mapRectFromNode(dirty, target), crdt::Id());
    }
}
