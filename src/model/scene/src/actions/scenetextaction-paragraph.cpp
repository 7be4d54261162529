/*
 * Changes paragraph styles, indentation and leading tabs of a text item as undoable steps.
 * Constructors turn positions into ids; for the range actions, initialize turns these back into
 * positions, gets each paragraph's new style from styleFor and prepares the tab removals, while
 * the batch action settles its changes on construction. Redo and undo swap the stored styles with
 * the current ones, so they must alternate. Both then refresh the front end's paragraph style,
 * since the cursor's paragraph may be among those changed.
 */
#include "scene/actions/scenetextaction-paragraph.h"

#include "actions/scenetextaction-log.h"

#include "scene/model/scene.h"
#include "scene/model/textfrontend.h"

#include "crdt/text-idremap.h"

#include "shared/log.h"

#include <algorithm>

namespace {

using StyleObject = crdt::ParagraphFormatting::StyleObject;
using ParagraphStyleChanges = std::vector<SceneTextParagraphFormatAction::StyleChange>;

scene::ParagraphStyle paragraphActionStyle(const StyleObject &style)
{
    return scene::ParagraphStyle::fromTextProperties(style);
}

int paragraphActionKind(const StyleObject &style)
{
    return static_cast<int>(paragraphActionStyle(style).type());
}

// Compared as the paragraph shows them: a paragraph never styled and a plain one are alike.
bool paragraphStylesDiffer(const StyleObject &a, const StyleObject &b)
{
    return !(paragraphActionStyle(a) == paragraphActionStyle(b));
}

crdt::Id paragraphIdOf(const crdt::TextDocument &document, int position)
{
    // Empty text has no paragraph to look up and gets the null id, which stands for the document
    // start.
    return document.sequence().empty() ? crdt::Id() : document.paragraphAt(position).anchor;
}

// Swaps every stored style with the one its paragraph has, which makes redo and undo the
// same exchange.
void exchangeParagraphStyles(SceneTextItem &item, ParagraphStyleChanges &changes, Scene &scene)
{
    crdt::TextDocument &document = item.crdtDocument();
    for (auto &change : changes) {
        change.paragraph = crdt::remapId(item.idRemapTable(), change.paragraph);
        // With style A stored and B on the paragraph, one pass leaves A shown and B stored, and
        // the next reverses that. What gets stored is the style found at that moment, so one that
        // another author set in between is kept for the following pass.
        const StyleObject old
            = document.setParagraphStyle(change.paragraph, change.style, scene.tree().nextId(), 1);
        LOG_DEBUG(lcSceneAction, "[redo/undo] format changed:{}->{}@{}", paragraphActionKind(old),
                  paragraphActionKind(change.style), change.paragraph);
        change.style = old;
    }
}

void refreshCursorParagraphStyle(Scene &scene)
{
    if (scene::ITextFrontEnd *frontEnd = scene.textFrontEnd())
        frontEnd->refreshParagraphStyle();
}

} // namespace

SceneTextParagraphFormatAction::SceneTextParagraphFormatAction(
    SceneTextItem *item, int position, int length, const StyleObject &style, CursorMode cursorMode,
    SceneTextItem::IndentHandling indentHandling)
    : SceneTextAction(item, position, cursorMode), m_style(style), m_indentHandling(indentHandling)
{
    const crdt::TextDocument &document = m_item->crdtDocument();
    const int n = m_item->length();
    if (position > n)
        LOG_CRITICAL(lcSceneAction, "position {} outside document length ({}) - adjust to doc end.",
                     position, n);
    // Behind the last character there is no id, so the last character's is used. In "ab\n" (n =
    // 3), position 3 takes the id of the line break at 2; as the block at 3 is empty, m_startAfter
    // makes initialize add 1, which selects the empty last paragraph and not the one before it.
    if (position >= n) {
        m_startId = n > 0 ? document.idAt(n - 1) : crdt::Id();
        m_anchoredAfter = true;
        m_startAfter = n > 0 && m_item->isEmptyBlockAt(n);
    } else {
        m_startId = document.idAt(position);
        if (length > 0) {
            // Example: with n = 5, position 3 and length 4 give last = 6, which is cut to 4.
            int last = position + length - 1;
            // Position n is behind the last character and has no id: idAt would give the
            // null id, which stands for the document start and would turn the range round.
            if (last >= n) {
                LOG_CRITICAL(lcSceneAction,
                             "selection end {} outside document length ({}) - adjust to doc end.",
                             last, n);
                last = n - 1;
            }
            m_endId = document.idAt(last);
            m_hasEnd = true;
        }
    }
    LOG_DEBUG(lcSceneAction, "[paragraph] pos: {} startId: {} length: {} endId: {}",
              std::min(position, n), m_startId, length, m_endId);
}

int SceneTextParagraphFormatAction::leadingTabs(int position) const
{
    const QString text = m_item->blockText(position);
    int count = 0;
    while (count < text.size() && text.at(count) == QLatin1Char('\t'))
        ++count;
    return count;
}

// Leading tabs set the list level: three tabs give level 2, one gives level 0, and the run is
// queued for removal. A paragraph that is already a list item keeps its level under
// KeepListIndent, and its tabs stay. A target that is no list item is used unchanged.
SceneTextParagraphFormatAction::StyleObject
SceneTextParagraphFormatAction::styleFor(int position, const StyleObject &current,
                                         std::vector<TabRun> &tabs)
{
    const scene::ParagraphStyle target = paragraphActionStyle(m_style);
    const scene::ParagraphStyle cur = paragraphActionStyle(current);
    if (!target.isListItem())
        return m_style;
    if (cur.isListItem() && m_indentHandling == SceneTextItem::IndentHandling::KeepListIndent)
        return target.withIndentLevel(cur.indentLevel()).textProperties();
    const int count = leadingTabs(position);
    if (count == 0)
        return m_style;
    tabs.emplace_back(position, count);
    return target.withIndentLevel(count - 1).textProperties();
}

bool SceneTextParagraphFormatAction::initialize(Scene &scene)
{
    // Positions are looked up afresh from the ids, since the text may have changed after
    // construction. An end that now lies before the start counts as length 0.
    const int start = visualPosition(m_startId, false) + (m_startAfter ? 1 : 0);
    const int end = m_hasEnd ? visualPosition(m_endId, false) : start;
    // A negative position means the text no longer knows the id at all.
    const std::vector<int> starts = start < 0 || end < 0
        ? std::vector<int> {}
        : m_item->paragraphStarts(start, std::max(end - start, 0));
    if (starts.empty()) {
        LOG_CRITICAL(lcSceneAction, "no paragraph starts for visual range {}-{}", start, end);
        return false;
    }
    LOG_DEBUG(lcSceneAction, "[init] {} paragraphs to style {}", starts.size(),
              paragraphActionKind(m_style));

    const crdt::TextDocument &document = m_item->crdtDocument();
    std::vector<TabRun> tabs;
    m_styleChanges.clear();
    for (const int e : starts) {
        // Paragraphs are stored by id because redo removes the tabs before it styles, which shifts
        // positions.
        const crdt::Id id = paragraphIdOf(document, e);
        const StyleObject current = document.styleOf(id);
        const StyleObject wanted = styleFor(e, current, tabs);
        if (paragraphStylesDiffer(wanted, current))
            m_styleChanges.push_back({id, wanted});
        else
            LOG_DEBUG(lcSceneAction, "- style already set for ({}) {}", e, id);
    }

    // From the last paragraph back, so that no removal moves the place of one still to come.
    m_tabRemovals.clear();
    for (auto it = tabs.rbegin(); it != tabs.rend(); ++it) {
        const auto [e, count] = *it;
        LOG_DEBUG(lcSceneAction, "- prepare removal of {} tabs at paragraph start {}", count, e);
        auto removal = std::make_shared<SceneTextRemoveAction>(m_item, e, count, LeaveCursor);
        // A removal that refuses is dropped; the style changes and the other removals still go
        // ahead.
        if (removal->initialize(scene))
            m_tabRemovals.push_back(std::move(removal));
        else
            LOG_WARNING(lcSceneAction,
                        "[init] failed to initialize tab removal at paragraph start {}", e);
    }

    // Tabs alone are reason enough to go on: unindenting a paragraph whose style can go no lower
    // removes one tab and changes no style.
    if (m_styleChanges.empty() && m_tabRemovals.empty()) {
        LOG_WARNING(lcSceneAction, "[init] no paragraphs to be changed for visual range {}-{}",
                    start, end);
        return false;
    }
    return true;
}

void SceneTextParagraphFormatAction::applyStyles(Scene &scene)
{
    exchangeParagraphStyles(*m_item, m_styleChanges, scene);
    // The characters at both ends may have been put back under new ids since the last pass, so the
    // ids are translated before the cursor is set.
    m_startId = crdt::remapId(m_item->idRemapTable(), m_startId);
    if (m_hasEnd) {
        m_endId = crdt::remapId(m_item->idRemapTable(), m_endId);
        restoreCursor(m_startId, m_endId, true);
    } else {
        restoreCursor(m_startId, m_startId, m_anchoredAfter);
    }
    refreshCursorParagraphStyle(scene);
}

void SceneTextParagraphFormatAction::redo(Scene &scene)
{
    for (const auto &removal : m_tabRemovals)
        removal->redo(scene);
    applyStyles(scene);
}

void SceneTextParagraphFormatAction::undo(Scene &scene)
{
    // Mirrors redo: styles first, then the tabs from the first paragraph on, as the removals are
    // stored from the last one back.
    applyStyles(scene);
    for (auto it = m_tabRemovals.rbegin(); it != m_tabRemovals.rend(); ++it)
        (*it)->undo(scene);
}

// The empty style given to the base plays no part in the result: styleFor here derives each new
// style from the paragraph's current one.
SceneTextParagraphIndentAction::SceneTextParagraphIndentAction(SceneTextItem *item, int direction,
                                                               int position, int length)
    : SceneTextParagraphFormatAction(item, position, length, StyleObject {},
                                     length > 0 ? SelectRange : PlaceCursor,
                                     SceneTextItem::IndentHandling::KeepListIndent),
      m_direction(direction)
{
    if (length <= 0)
        return;
    const std::vector<int> starts = item->paragraphStarts(position, length);
    if (starts.size() < 2)
        return;
    // A single paragraph below its maximum level turns cycling off for the whole selection, so
    // that styleFor uses indented() and not cycledIndent() for all of them.
    for (const int e : starts) {
        const scene::ParagraphStyle style = item->paragraphStyleAt(e);
        if (style.indentLevel() < style.maxIndentLevel()) {
            m_cycleAtMaximum = false;
            break;
        }
    }
}

SceneTextParagraphIndentAction::StyleObject
SceneTextParagraphIndentAction::styleFor(int position, const StyleObject &current,
                                         std::vector<TabRun> &tabs)
{
    const scene::ParagraphStyle cur = paragraphActionStyle(current);
    // With its current style returned, initialize finds no difference and leaves the paragraph
    // out.
    if (!cur.isIndentable())
        return current;
    if (m_direction == 1) {
        const scene::ParagraphStyle base = m_cycleAtMaximum ? cur.cycledIndent() : cur.indented();
        // Leading tabs override the step: two of them make the level 1, whatever level the base
        // style has.
        const int count = leadingTabs(position);
        if (count == 0)
            return base.textProperties();
        tabs.emplace_back(position, count);
        return base.withIndentLevel(count - 1).textProperties();
    }
    const scene::ParagraphStyle unindented = cur.unindented();
    // Tabs are touched only once the style can go no lower, and then one per action.
    if (unindented == cur && leadingTabs(position) > 0)
        tabs.emplace_back(position, 1);
    return unindented.textProperties();
}

// Positions are resolved to paragraph ids here, so they must fit the text as it is at
// construction. Entries that would change nothing are left out, and initialize refuses an action
// left with none.
SceneTextBatchParagraphFormatAction::SceneTextBatchParagraphFormatAction(
    SceneTextItem *item, const std::vector<Entry> &styles)
    : SceneTextAction(item, 0, LeaveCursor)
{
    LOG_DEBUG(lcSceneAction, "[batch init] styleChanges has {} entries", styles.size());
    const crdt::TextDocument &document = item->crdtDocument();
    for (const auto &[position, style] : styles) {
        const crdt::Id id = paragraphIdOf(document, position);
        const StyleObject current = document.styleOf(id);
        if (!paragraphStylesDiffer(style, current))
            continue;
        m_styleChanges.push_back({id, style});
        LOG_DEBUG(lcSceneAction, "[batch init] paragraph at {} will change from {} to {}", position,
                  paragraphActionKind(current), paragraphActionKind(style));
    }
}

bool SceneTextBatchParagraphFormatAction::initialize(Scene &)
{
    if (!m_styleChanges.empty())
        return true;
    LOG_DEBUG(lcSceneAction, "[batch init] no paragraphs need style changes");
    return false;
}

void SceneTextBatchParagraphFormatAction::redo(Scene &scene)
{
    exchangeParagraphStyles(*m_item, m_styleChanges, scene);
    refreshCursorParagraphStyle(scene);
}

void SceneTextBatchParagraphFormatAction::undo(Scene &scene)
{
    // The preceding redo left the former styles in m_styleChanges, so the same exchange brings
    // them back.
    redo(scene);
}
