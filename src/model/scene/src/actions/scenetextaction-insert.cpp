/*
 * Inserts text or an inline image into a text item's replicated text so that it can be undone and
 * redone. The first redo inserts by position; undo removes by id, and later redos reinsert at the
 * removed ids under fresh ones. Null ids tell the first redo from later ones. Reinsertions are
 * recorded in the item's remap table, so that ids held elsewhere still lead to the characters.
 */
#include "scene/actions/scenetextaction.h"

#include "actions/scenetextaction-log.h"

#include "scene/items/sceneresource.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include "crdt/text-idremap.h"

#include "shared/log.h"

#include <QUuid>

#include <utility>

SceneTextInsertAction::SceneTextInsertAction(SceneTextItem *item, int position, const QString &text,
                                             std::optional<crdt::FormatState> format)
    : SceneTextAction(item, position, PlaceCursor),
      m_text(SceneTextItem::cleanedInsertText(text)),
      m_format(std::move(format))
{ }

bool SceneTextInsertAction::initialize(Scene &)
{
    if (!m_text.isEmpty() && m_position >= 0)
        return true;
    LOG_WARNING(lcSceneAction, "Bad insert action pos:{} length:{}", m_position, m_text.size());
    return false;
}

void SceneTextInsertAction::redo(Scene &scene)
{
    // Saved before m_ids is replaced: its null state marks the first redo, and later its ids say
    // where to reinsert.
    const crdt::IdRange old = m_ids;
    // One id per UTF-16 unit, which is also how size() and mid() count.
    const auto [first, last] = scene.tree().nextIds(static_cast<int>(m_text.size()));
    m_ids = {first, last};
    const bool firstRedo = old.first.isNull() || old.last.isNull();
    LOG_DEBUG(lcSceneAction, "[redo] insert text of {} characters first:{}", m_text.size(),
              firstRedo);
    crdt::TextDocument &document = m_item->crdtDocument();
    if (firstRedo) {
        document.insertText(m_text, m_position, m_ids, m_format);
    } else {
        std::uint64_t k = 0;
        // The old ids may by now map to several separate ranges, each of which gets its share of
        // the text. With six characters over ranges of 4 and 2, the first takes mid(0, 4) and the
        // new ids first to first + 3, the second mid(4, 2) and first + 4 to first + 5.
        for (const crdt::IdRange &range : crdt::remapIdRange(m_item->idRemapTable(), old)) {
            const std::uint64_t n = range.last.counter() - range.first.counter() + 1;
            document.reinsertText(m_text.mid(static_cast<int>(k), static_cast<int>(n)), range.first,
                                  {m_ids.first + k, m_ids.first + (k + n - 1)});
            LOG_DEBUG(lcSceneAction, "- reinsert at: {}", range.first);
            k += n;
        }
        crdt::recordRemaps(m_item->idRemapTable(), {old}, m_ids.first);
    }
    LOG_DEBUG(lcSceneAction, "- last inserted:{}", m_ids.last);
    restoreCursor(m_ids.last, m_ids.last, true);
}

void SceneTextInsertAction::undo(Scene &)
{
    LOG_DEBUG(lcSceneAction, "[undo] insert text of {} characters", m_text.size());
    const std::vector<crdt::IdRange> ranges = crdt::remapIdRange(m_item->idRemapTable(), m_ids);
    for (const crdt::IdRange &range : ranges)
        m_item->crdtDocument().removeIdRange(range);
    if (!ranges.empty())
        restoreCursor(ranges.front().first, ranges.front().first, false);
}

// Example: "ca" at position 5 with ids 20 to 21 takes in "t" at position 7 with id 22, since 5 + 2
// = 7 and 21 + 1 = 22; the result holds ids 20 to 22. The ids must adjoin because undo and redo
// treat m_ids as one range, so an id drawn in between keeps the two edits apart.
bool SceneTextInsertAction::tryMerge(const SceneAction &other)
{
    const auto *next = dynamic_cast<const SceneTextInsertAction *>(&other);
    if (!next || next->m_text.size() > 1)
        return false;
    // The white-space that ends a word still joins it; whatever follows starts anew.
    if (!m_text.isEmpty() && m_text.back().isSpace())
        return false;
    if (m_position + m_text.size() != next->m_position)
        return false;
    if (m_ids.last.isNull() || next->m_ids.first != m_ids.last + 1)
        return false;
    LOG_DEBUG(lcSceneAction, "- combined insert {}+{} characters", m_text.size(),
              next->m_text.size());
    m_text += next->m_text;
    if (m_ids.first.isNull())
        m_ids.first = next->m_ids.last;
    m_ids.last = next->m_ids.last;
    return true;
}

SceneInlineImageInsertAction::SceneInlineImageInsertAction(SceneTextItem *item, int position,
                                                           const QString &imageName,
                                                           std::optional<QRect> imageRect)
    : SceneTextAction(item, position, PlaceCursor), m_imageName(imageName), m_imageRect(imageRect)
{ }

void SceneInlineImageInsertAction::redo(Scene &scene)
{
    const crdt::Id newId = scene.tree().nextId();
    const bool firstRedo = m_imageId.isNull();
    LOG_DEBUG(lcSceneAction, "[redo] insert inline image:{} first:{}", m_imageName, firstRedo);
    crdt::TextDocument &document = m_item->crdtDocument();
    if (firstRedo) {
        ImageDesc desc;
        desc.name.value = m_imageName;
        desc.name.timestamp = scene.tree().nextId();
        desc.rect.value = m_imageRect;
        desc.rect.timestamp = scene.tree().nextId();
        const QUuid image = QUuid::createUuid();
        LOG_DEBUG(lcSceneAction, "[redo] insert inline image:{}", image.toString());
        // Registered before the text refers to it, and only on the first redo. undo removes just
        // the character, so later redos bring back the same image.
        scene.resourceManager().addImage(image, desc);
        document.insertImage(image, m_position, newId);
    } else {
        const crdt::Id old = crdt::remapId(m_item->idRemapTable(), m_imageId);
        document.reinsertImage(old, newId);
        crdt::recordRemap(m_item->idRemapTable(), old, newId);
        LOG_DEBUG(lcSceneAction, "- reinsert at: {}", old);
    }
    m_imageId = newId;
    restoreCursor(newId, newId, true);
}

void SceneInlineImageInsertAction::undo(Scene &)
{
    LOG_DEBUG(lcSceneAction, "[undo] insert inline image:{}", m_imageName);
    const crdt::Id current = crdt::remapId(m_item->idRemapTable(), m_imageId);
    m_item->crdtDocument().removeIdRange({current, current});
    restoreCursor(current, current, false);
}
