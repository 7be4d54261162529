/*
 * Applies, undoes and redoes character styling on the replicated text of one text item. A first
 * redo works by position and stores the marker ids the text hands back; later redos and undos work
 * by those ids, translated through the item's remap table because a re-created pair gets new ids.
 * Re-creations are recorded in that shared table, which is how one action still finds a pair that
 * another deleted and brought back. The payload actions also test their range in initialize.
 */
#include "actions/scenetextaction-format.h"

#include "actions/scenetextaction-log.h"
#include "text/scenetextitem-log.h"

#include "scene/model/scene.h"

#include "crdt/text-idremap.h"

#include "shared/log.h"

#include <QMetaEnum>

namespace {

// For a value without a key in the enum, valueToKey gives a null pointer and the result is a null
// string.
QString rangeOperationName(SceneTextItem::RangeOperation operation)
{
    return QString::fromLatin1(QMetaEnum::fromType<SceneTextItem::RangeOperation>().valueToKey(
        static_cast<int>(operation)));
}

// Every marker id the replicated text needs comes from the scene's id counter.
crdt::TextDocument::IdGenerator formatIdSource(Scene &scene)
{
    // The generator holds the scene by reference, so it may be used only while that scene lives;
    // the actions below create one for a single document call.
    return [&scene] { return scene.tree().nextId(); };
}

// The payload actions' test: a style counts as present when all its bits show on at least
// one character of the range; no style counts as present when nothing shows at all.
bool rangeShowsStyle(const SceneTextItem &item, int position, int length,
                     scene::CharacterStyle::Type style)
{
    const scene::CharacterStyle::Types seen = item.stylesInRange(position, length).second;
    if (style == scene::CharacterStyle::None)
        return seen == scene::CharacterStyle::None;
    return seen.testFlags(style);
}

} // namespace

SceneTextRangeFormatAction::SceneTextRangeFormatAction(SceneTextItem *item, int position,
                                                       int length,
                                                       scene::CharacterStyle::Type style,
                                                       SceneTextItem::RangeOperation operation,
                                                       CursorMode cursorMode)
    : SceneTextAction(item, position, cursorMode),
      m_length(length),
      m_style(style),
      m_operation(operation)
{ }

// Example with the start ids of pairs: a first redo that creates 20 and deletes 10 leaves added
// {20}, removed {10}. Undo deletes 20 and re-creates 10 as, say, 30, leaving added {30}, removed
// {20}. The next redo deletes 30 and re-creates 20 as 40, leaving added {40}, removed {30}.
void SceneTextRangeFormatAction::redo(Scene &scene)
{
    crdt::TextDocument &document = m_item->crdtDocument();
    const crdt::TextStyle code = toTextStyle(m_style);
    // Only the first application may use the position; later edits can have moved the text,
    // whereas marker ids still name the same pairs.
    if (m_first) {
        LOG_DEBUG(lcSceneAction, "[redo] first range format, pos:{} length:{} style:{} op:{}",
                  m_position, m_length, characterStyleText(m_style),
                  rangeOperationName(m_operation));
        const crdt::TextDocument::FormatChange change
            = m_operation == SceneTextItem::RangeOperation::Remove
            ? document.removeFormat(m_position, m_length, code, formatIdSource(scene))
            : document.formatRange(m_position, m_length, code, formatIdSource(scene), 1);
        m_added = change.added;
        m_removed = change.removed;
        m_first = false;
        return;
    }

    LOG_DEBUG(lcSceneAction,
              "[redo] redo range action with style:{} op:{} prev added:{} prev removed:{}",
              characterStyleText(m_style), rangeOperationName(m_operation), m_added.size(),
              m_removed.size());
    crdt::IdRemap &remap = m_item->idRemapTable();
    std::vector<crdt::Id> restored;
    // Deletes the pairs of the first list and re-creates those of the second. The callback records
    // each new start id under the old one, so that whoever still holds the old id can find the
    // pair.
    document.applyFormatChange(crdt::remapIds(remap, m_added), crdt::remapIds(remap, m_removed),
                               code, formatIdSource(scene),
                               [&remap, &restored](crdt::Id oldStart, crdt::Id newStart) {
                                   crdt::recordRemap(remap, oldStart, newStart);
                                   restored.push_back(newStart);
                               });
    // What this application deleted is what the last one created; kept as recorded; the
    // remap table leads from those ids to whatever holds them later.
    m_removed = std::move(m_added);
    m_added = std::move(restored);

    // Undoing a format that had replaced nothing re-creates no pair, so the ids just deleted mark
    // the range instead. The + 1 leads from the last pair's start marker to its end marker.
    const std::vector<crdt::Id> &shown = m_added.empty() ? m_removed : m_added;
    if (shown.empty()) {
        LOG_WARNING(lcSceneAction, "nothing was formatted!");
        return;
    }
    restoreCursor(shown.front(), shown.back() + 1, false);
}

void SceneTextRangeFormatAction::undo(Scene &scene)
{
    // Needs a redo before it: with m_first still set, this call would format by position instead
    // of reversing anything.
    redo(scene);
}

SceneTextRangeFormatPayloadAction::SceneTextRangeFormatPayloadAction(
    SceneTextItem *item, int position, int length, scene::CharacterStyle::Type style,
    const QString &payload, CursorMode cursorMode)
    : SceneTextAction(item, position, cursorMode),
      m_length(length),
      m_style(toTextStyle(style)),
      m_payload(payload)
{ }

bool SceneTextRangeFormatPayloadAction::initialize(Scene &)
{
    const scene::CharacterStyle::Type style = toCharacterStyleType(static_cast<int>(m_style));
    LOG_DEBUG(lcSceneAction,
              "[init] range format (payload), pos: {} length: {} style: {} payload of {}",
              m_position, m_length, characterStyleText(style), m_payload.size());
    if (rangeShowsStyle(*m_item, m_position, m_length, style)) {
        LOG_WARNING(lcSceneAction, "init payload style failed - range already formatted!");
        return false;
    }
    return true;
}

void SceneTextRangeFormatPayloadAction::redo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction,
              "[redo] range format (payload), pos: {} length: {} style: {} payload of {}",
              m_position, m_length, m_style, m_payload.size());
    crdt::TextDocument &document = m_item->crdtDocument();
    if (m_first) {
        const crdt::Id start = document.formatRangeWithPayload(m_position, m_length, m_style,
                                                               m_payload, formatIdSource(scene), 1);
        LOG_DEBUG(lcSceneAction, "- first redo, inserted: {}", start);
        if (start.isNull()) {
            // Tried again by position at the next redo.
            LOG_WARNING(lcSceneAction, "[redo] format payload insertion failed!");
            return;
        }
        m_pair = start;
        m_first = false;
        return;
    }

    // The pair may have been taken away and put back by a SceneTextRangeFormatPayloadRemoveAction,
    // whose undo records the new ids; the table leads from m_pair to them.
    const crdt::Id old = crdt::remapId(m_item->idRemapTable(), m_pair);
    // Two ids drawn together keep the end marker at start plus 1. A failed reinsertion uses them
    // up but leaves m_pair and the table as they were.
    const auto [first, last] = scene.tree().nextIds(2);
    if (!document.reinsertFormatRangeWithPayload(old, m_style, m_payload, {first, last})) {
        LOG_WARNING(lcSceneAction, "[redo] format payload reinsertion failed!");
        return;
    }
    // Maps both markers, for example 10 and 11 to 40 and 41. This has to come before m_pair is
    // overwritten, as the old id is the key.
    crdt::recordRemaps(m_item->idRemapTable(), {{m_pair, m_pair + 1}}, first);
    m_pair = first;
    LOG_DEBUG(lcSceneAction, "- reinserted: {}", m_pair);
    restoreCursor(first, last, false);
}

void SceneTextRangeFormatPayloadAction::undo(Scene &)
{
    const crdt::Id current = crdt::remapId(m_item->idRemapTable(), m_pair);
    LOG_DEBUG(lcSceneAction, "[undo] remove format payload for {}, translated: {}", m_pair,
              current);
    // If the pair cannot be removed, the cursor stays where it is. m_pair is kept in either case,
    // as the next redo reinserts from it.
    if (!m_item->crdtDocument().removeFormatMarker(current)) {
        LOG_WARNING(lcSceneAction,
                    "[undo] remove format by id {} failed - removed by someone else?", current);
        return;
    }
    restoreCursor(current, current + 1, false);
}

SceneTextRangeFormatPayloadRemoveAction::SceneTextRangeFormatPayloadRemoveAction(
    SceneTextItem *item, int position, int length, scene::CharacterStyle::Type style)
    : SceneTextAction(item, position, SelectRange), m_length(length), m_style(toTextStyle(style))
{ }

bool SceneTextRangeFormatPayloadRemoveAction::initialize(Scene &)
{
    const scene::CharacterStyle::Type style = toCharacterStyleType(static_cast<int>(m_style));
    LOG_DEBUG(lcSceneAction, "[init] remove range format (payload), pos: {} length: {} style: {}",
              m_position, m_length, characterStyleText(style));
    if (!rangeShowsStyle(*m_item, m_position, m_length, style)) {
        LOG_WARNING(lcSceneAction, "init remove payload style failed - range not formatted!");
        return false;
    }
    return true;
}

void SceneTextRangeFormatPayloadRemoveAction::redo(Scene &)
{
    LOG_DEBUG(lcSceneAction, "[redo] remove range format (payload), pos: {} length: {} style: {}",
              m_position, m_length, m_style);
    crdt::TextDocument &document = m_item->crdtDocument();
    if (m_first) {
        crdt::TextDocument::PayloadRemoval removal
            = document.removeFormatWithPayload(m_position, m_length, m_style);
        LOG_DEBUG(lcSceneAction, "- first redo, removed range [{}-{}]", removal.changed.start,
                  removal.changed.end);
        // An empty result leaves m_first set, so the next redo searches the range by position
        // again.
        if (removal.removed.empty()) {
            LOG_WARNING(lcSceneAction, "[redo] format payload removal failed!");
            return;
        }
        m_removed.clear();
        // The payload is stored beside the start id because undo has to hand it in again when it
        // re-creates the pair.
        for (crdt::TextDocument::PayloadMarker &marker : removal.removed)
            m_removed.push_back({marker.start, std::move(marker.payload)});
        LOG_DEBUG(lcSceneAction, "- successfully removed {} payloads", m_removed.size());
        m_first = false;
        return;
    }

    LOG_DEBUG(lcSceneAction, "- remove {} format payload with style:{}", m_removed.size(), m_style);
    for (const RemovedPayload &entry : m_removed) {
        const crdt::Id current = crdt::remapId(m_item->idRemapTable(), entry.start);
        LOG_DEBUG(lcSceneAction, "- {} translated -> {}", entry.start, current);
        // A pair that cannot be removed is logged and passed over, so that the remaining ones are
        // still tried.
        if (!document.removeFormatMarker(current))
            LOG_WARNING(lcSceneAction, "[redo] remove format by id: {} failed", current);
    }
    if (!m_removed.empty())
        restoreCursor(m_removed.front().start, m_removed.back().start + 1, false);
}

void SceneTextRangeFormatPayloadRemoveAction::undo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "[undo] reinsert {} format payload(s) with style:{}", m_removed.size(),
              m_style);
    crdt::TextDocument &document = m_item->crdtDocument();
    std::vector<crdt::Id> restored;
    for (const RemovedPayload &entry : m_removed) {
        const crdt::Id current = crdt::remapId(m_item->idRemapTable(), entry.start);
        const auto [first, last] = scene.tree().nextIds(2);
        LOG_DEBUG(lcSceneAction, "-{} payload of {}", entry.start, entry.payload.size());
        if (!document.reinsertFormatRangeWithPayload(current, m_style, entry.payload,
                                                     {first, last})) {
            // Gives up this pair only; no remap is recorded for it, and the others are still
            // reinserted.
            LOG_WARNING(lcSceneAction, "[undo] reinsert by id: {} failed", current);
            continue;
        }
        // entry.start keeps its value and stays the key: the next redo translates it to the pair
        // re-created here, and so can another action that stored the same id.
        crdt::recordRemaps(m_item->idRemapTable(), {{entry.start, entry.start + 1}}, first);
        restored.push_back(first);
    }
    // Only pairs that came back bound the selection; if there are none, the cursor is left alone.
    if (!restored.empty())
        restoreCursor(restored.front(), restored.back() + 1, false);
}
