#include "scene/text/sceneglyphrange.h"

#include "items/sceneitem-log.h"
#include "scene/text/scenetextitem.h"
#include "scene/text/texthost.h"
#include "text/sceneglyphrange-highlight.h"

#include "crdt/text-idremap.h"
#include "crdt/textdocument.h"

#include "shared/log.h"

void SceneGlyphRangeItem::connectToText(SceneTextItem &textItem)
{
    SceneTextItem *source = &textItem;
    connect(source, &SceneTextItem::textInserted, this,
            [this, source] { resolveVisualPosition(*source, false); });
    connect(source, &SceneTextItem::textRemoved, this,
            [this, source] { resolveVisualPosition(*source, false); });
    connect(source, &SceneTextItem::paragraphFormatted, this,
            [this, source] { resolveVisualPosition(*source, true); });
    connect(source, &SceneTextItem::layoutChanged, this,
            [this, source] { resolveVisualPosition(*source, true); });
}

void SceneGlyphRangeItem::bindToText(SceneTextItem &textItem)
{
    connectToText(textItem);
    const crdt::TextDocument &document = textItem.crdtDocument();
    firstId = document.idAt(start);
    if (start + length == textItem.length()) {
        // Nothing follows the range: its end is its last character.
        lastId = document.idAt(start + length - 1);
        includeLastId = true;
    } else {
        lastId = document.idAt(start + length);
    }
}

bool SceneGlyphRangeItem::resolveVisualPosition(SceneTextItem &textItem, bool force)
{
    const crdt::TextDocument &document = textItem.crdtDocument();
    // Undo puts removed characters back under new ids and records which id replaced which:
    // the range follows its characters there, or it would stay where they were removed.
    const crdt::IdRemap &remap = textItem.idRemapTable();
    firstId = crdt::remapId(remap, firstId);
    if (lastId != endOfTextId)
        lastId = crdt::remapId(remap, lastId);
    const int n = textItem.length();
    const int first = document.lookupItem(firstId).position;
    int last = n;
    if (lastId != endOfTextId) {
        last = document.lookupItem(lastId).position;
        // The last character counts only while it is there: removed, the range ends where it
        // was, and the undo that brings the character back brings the range's end with it.
        if (includeLastId && last >= 0 && last < n && document.idAt(last) == lastId)
            ++last;
    }
    if (first < 0 || last < first) {
        LOG_WARNING(lcSceneItem,
                    "SceneItem type={}, id={} (parentId={{{}: cannot resolve visual position: "
                    "m_firstId={}, first={}; m_lastId={}, last={}",
                    static_cast<int>(type()), id, parentId, firstId, first, lastId, last);
        return false;
    }
    if (includeLastId && last < n) {
        // Text now follows the last covered character: it must not join the range.
        includeLastId = false;
        lastId = document.idAt(last);
    }
    const int count = last - first;
    if (first == start && count == length && !force)
        return true;

    const QRectF before = boundingRect();
    start = first;
    length = count;
    // Also when the count stayed: characters may have been typed and deleted inside.
    text = textItem.textAt(start, length);
    rects = highlightRects(textItem.extractGlyphs(start, length), 0, length).rects;
    const QRectF after = boundingRect();
    if (after.topLeft() == before.topLeft() && after.size() == before.size())
        return true;

    if (scene::ITextHost *host = textItem.host())
        host->glyphRangeMoved(parentId, before.united(after));
    return true;
}
