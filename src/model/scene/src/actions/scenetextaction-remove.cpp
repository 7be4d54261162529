/*
 * Deletes a stretch of page text and brings it back again. The first redo removes by position and
 * keeps the text, its id ranges, the paragraph styles and the indices of the image ranges. Undo
 * re-creates the characters under new ids and records old against new, and the next redo deletes
 * those ids instead of counting positions. m_restoredIds is set only between an undo and the redo
 * after it, and so selects the path. The removed text and its ranges describe the same characters
 * in document order and must change together. Single-character removals can also be merged into
 * one step once both have run.
 */
#include "scene/actions/scenetextaction.h"

#include "actions/scenetextaction-log.h"

#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include "crdt/text-idremap.h"

#include "shared/log.h"

namespace {

// Both ends are inclusive, so counters 10 to 12 give 3. Only the counters are subtracted, so the
// ends must belong to one run of ids with last not before first.
std::uint64_t removedRangeLength(const crdt::IdRange &range)
{
    return range.last.counter() - range.first.counter() + 1;
}

// True when b's first character follows a's last one in the document, deleted characters
// included.
bool rangeDirectlyFollows(const crdt::TextDocument &document, const crdt::IdRange &a,
                          const crdt::IdRange &b)
{
    // Consecutive ids alone are not enough, because something may have been inserted between the
    // two characters. Undo puts each range back as one piece at its first id, so joining such
    // ranges would move text across what lies between.
    return !b.first.isNull() && !b.last.isNull() && b.first == a.last + 1
        && document.idAfter(a.last) == b.first;
}

} // namespace

SceneTextRemoveAction::SceneTextRemoveAction(SceneTextItem *item, int position, int length,
                                             CursorMode cursorMode, bool forward)
    : SceneTextAction(item, position, cursorMode), m_length(length), m_forward(forward)
{ }

void SceneTextRemoveAction::setImageRanges(const std::unordered_set<int> &ranges)
{
    m_imageRanges = std::set<int>(ranges.begin(), ranges.end());
}

bool SceneTextRemoveAction::initialize(Scene &)
{
    // Only the start and the sign of the length are checked here. A length that runs past the
    // available text is corrected by the first redo.
    if (m_length > 0 && m_position >= 0)
        return true;
    LOG_WARNING(lcSceneAction, "Bad remove action pos:{} l:{}", m_position, m_length);
    return false;
}

void SceneTextRemoveAction::redo(Scene &)
{
    const bool firstRedo = m_restoredIds.first.isNull() || m_restoredIds.last.isNull();
    LOG_DEBUG(lcSceneAction, "[redo] remove text:{} {} first:{}", m_position, m_length, firstRedo);
    // The length can have dropped to 0 in an earlier redo that removed nothing, so it is tested
    // again although initialize() has accepted it.
    if (m_length <= 0) {
        LOG_WARNING(lcSceneAction, "- [redo:remove_text] invalid length:{}", m_length);
        return;
    }
    crdt::TextDocument &document = m_item->crdtDocument();
    if (firstRedo) {
        crdt::TextDocument::RemovedText removed = document.removeText(m_position, m_length);
        m_removedRanges = std::move(removed.ranges);
        m_removedText = std::move(removed.text);
        m_paragraphs = std::move(removed.paragraphs);
        setImageRanges(removed.imageRanges);
        // The stored length follows what was really removed, since tryMerge() adds lengths up and
        // they have to agree with the kept text.
        if (m_removedText.size() != m_length) {
            LOG_WARNING(lcSceneAction, "- [redo:remove_text] removed length differs:{} actual:{}",
                        m_length, m_removedText.size());
            m_length = static_cast<int>(m_removedText.size());
        }
    } else {
        // The undo re-created the text under one fresh run of ids, images included. Each
        // image must stay a range of its own, and the image set must name the ranges as
        // they are now, or the next undo would bring an image back as text or text as an
        // image.
        std::set<std::uint64_t> imageOffsets;
        std::uint64_t offset = 0;
        // Turns range indices into character offsets, which stay valid when the ranges are
        // rebuilt. Ranges of lengths 3, 1 and 2 with image index 1 give the image offset 3.
        for (int i = 0; i < static_cast<int>(m_removedRanges.size()); ++i) {
            if (m_imageRanges.count(i) != 0)
                imageOffsets.insert(offset);
            offset += removedRangeLength(m_removedRanges[static_cast<std::size_t>(i)]);
        }
        std::vector<crdt::IdRange> ranges;
        std::set<int> images;
        bool previousImage = false;
        const std::uint64_t count = removedRangeLength(m_restoredIds);
        for (std::uint64_t k = 0; k < count; ++k) {
            // Another action may have re-created some of these characters since the undo, so each
            // id is looked up on its own and the run can fall apart into several ranges.
            const crdt::Id id = crdt::remapId(m_item->idRemapTable(), m_restoredIds.first + k);
            const bool image = imageOffsets.count(k) != 0;
            // A range grows only by the next consecutive id and never across an image on either
            // side. Restored ids 10 to 15 with an image at offset 3 become 10-12, 13 and 14-15,
            // with image index 1.
            if (!image && !previousImage && !ranges.empty() && ranges.back().last + 1 == id) {
                ranges.back().last = id;
            } else {
                if (image)
                    images.insert(static_cast<int>(ranges.size()));
                ranges.push_back({id, id});
            }
            previousImage = image;
        }
        m_removedRanges = std::move(ranges);
        m_imageRanges = std::move(images);
        for (const crdt::IdRange &range : m_removedRanges)
            document.removeIdRange(range);
    }
    // Cleared because these ids are deleted again; the next undo reserves new ones.
    m_restoredIds = {};
    if (m_removedRanges.empty()) {
        LOG_WARNING(lcSceneAction, "- [redo:remove_text] nothing was removed");
        return;
    }
    const crdt::IdRange &last = m_removedRanges.back();
    LOG_DEBUG(lcSceneAction, "- last removed:{}", crdt::idRangeToString(last.first, last.last));
    restoreCursor(last.last, last.last, false);
}

void SceneTextRemoveAction::undo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "[undo] remove text:{}", m_removedText);
    if (m_removedText.isEmpty()) {
        LOG_WARNING(lcSceneAction, "[undo] remove text error:{}", m_removedText);
        return;
    }
    // One new id is reserved for each unit of the text. The ranges below share out this run in
    // order, with k as the offset into both the run and the text.
    const auto [first, last] = scene.tree().nextIds(static_cast<int>(m_removedText.size()));
    m_restoredIds = {first, last};
    crdt::TextDocument &document = m_item->crdtDocument();
    std::uint64_t k = 0;
    for (int i = 0; i < static_cast<int>(m_removedRanges.size()); ++i) {
        const crdt::IdRange &range = m_removedRanges[static_cast<std::size_t>(i)];
        const std::uint64_t n = removedRangeLength(range);
        const crdt::Id newFirst = m_restoredIds.first + k;
        // Before the text is back: what follows its characters (a highlight) looks them up
        // when the text announces them.
        crdt::recordRemaps(m_item->idRemapTable(), {range}, newFirst);
        if (m_imageRanges.count(i) != 0)
            document.reinsertImage(range.first, newFirst);
        else
            document.reinsertText(m_removedText.mid(static_cast<int>(k), static_cast<int>(n)),
                                  range.first, {newFirst, newFirst + (n - 1)});
        LOG_DEBUG(lcSceneAction, "- reinsert at:{}", range.first);
        k += n;
    }
    // The anchors still hold the ids from the first removal, so they are translated first. This
    // has to follow the loop above, which records the remaps they need.
    for (const auto &paragraph : m_paragraphs) {
        const crdt::Id current = crdt::remapId(m_item->idRemapTable(), paragraph.anchor);
        LOG_DEBUG(lcSceneAction, "- adding formatting {} for id {}, prev {}",
                  crdt::styleCode(paragraph.style), current, paragraph.anchor);
        document.setParagraphStyle(current, paragraph.style, scene.tree().nextId(), 1);
    }
    // A forward removal puts the cursor before the restored text, any other one after it. For text
    // back at positions 5 to 7 that is 5 or 8, and in SelectRange mode the latter selects 5 to 8.
    if (m_forward)
        restoreCursor(m_restoredIds.first, m_restoredIds.first, false);
    else
        restoreCursor(m_restoredIds.first, m_restoredIds.last, true);
}

SceneTextRemoveCharAction::SceneTextRemoveCharAction(SceneTextItem *item, int position,
                                                     bool forward, int length)
    : SceneTextRemoveAction(item, position, length, PlaceCursor, forward)
{ }

bool SceneTextRemoveCharAction::tryMerge(const SceneAction &other)
{
    const auto *next = dynamic_cast<const SceneTextRemoveCharAction *>(&other);
    // The next action may hold at most two text units, which leaves room for a surrogate pair.
    // Images and paragraph styles rule a merge out because their stored data is not combined here.
    if (!next || next->m_length > 2 || !next->m_paragraphs.empty() || !next->m_imageRanges.empty()
        || !m_imageRanges.empty() || next->m_removedRanges.size() > 1 || m_removedRanges.empty())
        return false;
    // Forward removals stay at one position as the following text moves up, while backward ones
    // step down, for example from 7 to 6.
    if (next->m_position != (m_forward ? m_position : m_position - 1))
        return false;
    const crdt::TextDocument &document = m_item->crdtDocument();
    if (m_forward) {
        LOG_DEBUG(lcSceneAction, "- append remove \"{}\" + '{}'", m_removedText,
                  next->m_removedText);
        m_removedText += next->m_removedText;
        if (!next->m_removedRanges.empty()) {
            const crdt::IdRange &added = next->m_removedRanges.front();
            if (rangeDirectlyFollows(document, m_removedRanges.back(), added))
                m_removedRanges.back().last = added.last;
            else
                m_removedRanges.push_back(added);
        }
    } else {
        LOG_DEBUG(lcSceneAction, "- prepend remove '{}' + \"{}\"", next->m_removedText,
                  m_removedText);
        // A backward removal took the character before the earlier ones, so its text and its range
        // both go to the front. Neither action has images, so no image index has to shift.
        m_removedText.prepend(next->m_removedText);
        if (!next->m_removedRanges.empty()) {
            const crdt::IdRange &added = next->m_removedRanges.front();
            if (rangeDirectlyFollows(document, added, m_removedRanges.front()))
                m_removedRanges.front().first = added.first;
            else
                m_removedRanges.insert(m_removedRanges.begin(), added);
        }
    }
    // The position stays the start of the merged text, which for backward removals is the lowest
    // one.
    m_position = next->m_position;
    m_length += next->m_length;
    return true;
}
