/*
 * Keeps a list of one text item's checkbox paragraphs, sorted by text position, each row holding
 * its position, parent position, box and style. Signals from the text item drive it: inserted or
 * removed text shifts or erases rows, and a paragraph format adds, drops or restyles one. The
 * hierarchy works on the same list and collects the style changes this causes in other rows, which
 * go to the scene's action stack as one batch. Changes caused by a new indent wait in
 * m_pendingChanges until the stack signals, and nothing is pushed while undo or redo runs.
 */
#include "scene/anchors/scenecheckboxmanager.h"

#include "anchors/scenecheckboxmanager-log.h"
#include "items/scene-debugtext.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenetextaction-paragraph.h"
#include "scene/model/scene.h"
#include "scene/render/scenerendercontext.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QPainter>
#include <QSet>
#include <QtGlobal>

#include <algorithm>

SceneCheckboxManager::SceneCheckboxManager(Scene *scene, SceneTextItem *rootText)
    : m_scene(scene), m_text(rootText), m_hierarchy(m_checkboxes, [this](int earlier, int later) {
          // The hierarchy asks back through this callback, because the list alone does not tell
          // whether ordinary paragraphs lie between two rows.
          return hasNonCheckboxBetween(earlier, later);
      })
{
    // Runs after the initialiser list, since the scan at its end already uses m_hierarchy.
    activate();
    LOG_DEBUG(lcSceneCheckboxes, "Checkbox manager created for: scene={}, text={}",
              static_cast<const void *>(scene), static_cast<const void *>(rootText));
    // Only the presence of the variable counts, so an empty value turns this on too.
    m_visualize = qEnvironmentVariableIsSet("PELLOMA_VISUALIZE_CHECKBOXES");
}

SceneCheckboxManager::~SceneCheckboxManager() = default;

void SceneCheckboxManager::activate()
{
    LOG_DEBUG(lcSceneCheckboxes, "activating connections.");
    if (!m_text)
        return;
    connect(m_text, &SceneTextItem::textInserted, this,
            [this](SceneTextItem *, int pos, const QString &text) {
                updateCheckboxes(pos, static_cast<int>(text.size()));
            });
    // A removal passes its length negated, which makes updateCheckboxes erase rows before it
    // shifts the rest.
    connect(m_text, &SceneTextItem::textRemoved, this,
            [this](SceneTextItem *, int pos, int length) { updateCheckboxes(pos, -length); });
    connect(m_text, &SceneTextItem::textFormatted, this,
            [this](SceneTextItem *, int pos, int) { updateCheckboxes(pos, 0); });
    connect(m_text, &SceneTextItem::paragraphFormatted, this,
            [this](SceneTextItem *, int pos, const scene::ParagraphStyle &style) {
                onParagraphFormatted(pos, style);
            });
    // Position -1 lies before the first possible row, so a checkbox at 0 is measured again too;
    // passing 0 would skip it.
    connect(m_text, &SceneTextItem::layoutChanged, this,
            [this](SceneTextItem *) { updateCheckboxes(-1, 0); });
    if (m_scene && m_scene->actionStack())
        connect(m_scene->actionStack(), &SceneActionStack::changed, this,
                &SceneCheckboxManager::applyPendingChanges);
    findAllCheckboxes();
}

// The style is a parameter, so a row can be measured with a style that has just been reported. For
// a paragraph at (100, 200), an indent width of 40 and level 2, the box starts at x = 100 - 5 + 80
// = 175 and y = 190.
QRectF SceneCheckboxManager::boxForParagraph(int position, const scene::ParagraphStyle &style) const
{
    const QRectF paragraph = m_text->positionRect(position, 0);
    const double indent = m_text->layoutDocument()->indentWidth();
    return QRectF(paragraph.x() - 5 + indent * style.indentLevel(), paragraph.y() - 10, boxSize,
                  boxSize);
}

bool SceneCheckboxManager::hasNonCheckboxBetween(int earlier, int later) const
{
    // Both ends are skipped, so two neighbouring checkboxes give false.
    for (const int start : m_text->blockPositions(earlier, later - earlier)) {
        if (start != earlier && start != later && !m_text->paragraphStyleAt(start).isCheckbox())
            return true;
    }
    return false;
}

bool SceneCheckboxManager::undoRedoRunning() const
{
    return m_scene && m_scene->actionStack()->isUndoRedoRunning();
}

void SceneCheckboxManager::findAllCheckboxes()
{
    LOG_DEBUG(lcSceneCheckboxes, "Finding all checkboxes, clearing {}", m_checkboxes.size());
    m_checkboxes.clear();
    for (const int start : m_text->blockPositions(0, m_text->length())) {
        const scene::ParagraphStyle style = m_text->paragraphStyleAt(start);
        if (!style.isCheckbox())
            continue;
        const QRectF box = boxForParagraph(start, style);
        if (lcSceneCheckboxes().isDebugEnabled())
            LOG_DEBUG(lcSceneCheckboxes, "Adding checkbox at {} with bounds {} (paragraph:{})",
                      start, sceneDebugText(box), sceneDebugText(m_text->positionRect(start, 0)));
        m_checkboxes.push_back({start, -1, box, style});
    }
    // Parents need a second pass: parentOf works on the list, which is complete only now. Until
    // then a row carries -1.
    for (Row row = 0; row < m_checkboxes.size(); ++row)
        m_checkboxes[row].parentPosition = m_hierarchy.parentOf(row);
}

// A positive delta is the length inserted at position, a negative one the length removed, and 0
// asks for a new measurement. The row at position itself stays. With rows at 0, 10, 15 and 20,
// removing 5 characters at 10 erases the row at 15, whose paragraph start has merged into the one
// before, and moves 20 to 15.
void SceneCheckboxManager::updateCheckboxes(int position, int delta)
{
    if (m_checkboxes.empty()) {
        LOG_DEBUG(lcSceneCheckboxes, "No checkboxes to update...");
        return;
    }
    auto from = std::upper_bound(m_checkboxes.begin(), m_checkboxes.end(), position,
                                 [](int p, const Checkbox &row) { return p < row.position; });
    if (delta < 0) {
        auto last = from;
        while (last != m_checkboxes.end() && last->position <= position - delta)
            ++last;
        from = m_checkboxes.erase(from, last);
    }
    bool boxesSettled = false;
    // The loop runs on after the boxes have settled, because the later positions still need the
    // delta.
    for (auto it = from; it != m_checkboxes.end(); ++it) {
        it->position += delta;
        // Boxes below the first that stays where it was stay too.
        if (!boxesSettled && !updateBox(*it))
            boxesSettled = true;
    }
    if (delta == 0)
        return;
    // Holds the new parents, so one that gained several rows is recomputed once.
    QSet<int> moved;
    for (Row row = 0; row < m_checkboxes.size(); ++row) {
        const int parent = m_hierarchy.parentOf(row);
        if (parent != m_checkboxes[row].parentPosition) {
            moved.insert(parent);
            m_checkboxes[row].parentPosition = parent;
        }
    }
    if (moved.isEmpty())
        return;
    StyleChanges changes;
    for (const int parent : std::as_const(moved))
        m_hierarchy.recomputeAt(parent, changes);
    pushStyleChanges(changes);
}

bool SceneCheckboxManager::updateBox(Checkbox &row)
{
    const QRectF box = boxForParagraph(row.position, row.style);
    // QRectF compares approximately, so rounding noise does not count as a move.
    const bool changed = !(box == row.box);
    if (lcSceneCheckboxes().isDebugEnabled())
        LOG_DEBUG(lcSceneCheckboxes, "Updating box at {}: old:{} new:{} diff: {} (paragraph:{})",
                  row.position, sceneDebugText(row.box), sceneDebugText(box),
                  changed ? "true" : "false",
                  sceneDebugText(m_text->positionRect(row.position, 0)));
    row.box = box;
    return changed;
}

void SceneCheckboxManager::onParagraphFormatted(int position, const scene::ParagraphStyle &style)
{
    const Row row = m_hierarchy.rowAt(position);
    // rowAt answers with an index past the end when no checkbox starts at this position.
    const bool present = row < m_checkboxes.size();
    if (present && style.isCheckbox()) {
        // Copied before the row is overwritten, since indentChanged needs the level the paragraph
        // had.
        const scene::ParagraphStyle old = m_checkboxes[row].style;
        m_checkboxes[row].style = style;
        if (style.indentLevel() != old.indentLevel()) {
            updateBox(m_checkboxes[row]);
            StyleChanges changes;
            m_hierarchy.indentChanged(row, old.indentLevel(), changes);
            // Pushed once the stack has finished the change that caused them, and merged
            // with it into one step.
            if (!changes.empty() && !undoRedoRunning()) {
                // A later result for the same position replaces the one already waiting.
                for (const auto &[at, changed] : changes)
                    m_pendingChanges.insert_or_assign(at, changed);
            }
        }
    } else if (present) {
        removeCheckbox(row);
    } else if (style.isCheckbox()) {
        addCheckbox(position, style);
    }
    // The format may have changed the paragraph's height, so the boxes below it are measured
    // again.
    updateCheckboxes(position, 0);
}

void SceneCheckboxManager::addCheckbox(int position, const scene::ParagraphStyle &style)
{
    // Inserting in sorted place keeps the order that the binary searches rely on.
    const auto at = std::upper_bound(m_checkboxes.begin(), m_checkboxes.end(), position,
                                     [](int p, const Checkbox &row) { return p < row.position; });
    const auto inserted
        = m_checkboxes.insert(at, {position, -1, boxForParagraph(position, style), style});
    const auto row = static_cast<Row>(inserted - m_checkboxes.begin());
    // The row has to be in the list before its parent is looked up, and has its parent before it
    // adopts the rows that follow.
    m_checkboxes[row].parentPosition = m_hierarchy.parentOf(row);
    m_hierarchy.adoptFollowing(row, -1);
    StyleChanges changes;
    m_hierarchy.propagate(row, changes, true);
    pushStyleChanges(changes);
}

void SceneCheckboxManager::removeCheckbox(Row row)
{
    // The parent is read and the children released while the row still exists. After the erase,
    // later row indexes have shifted, so the parent is addressed by its text position.
    const int parent = m_checkboxes[row].parentPosition;
    m_hierarchy.releaseChildren(row);
    m_checkboxes.erase(m_checkboxes.begin() + static_cast<std::ptrdiff_t>(row));
    StyleChanges changes;
    m_hierarchy.propagateAt(parent, changes, true);
    pushStyleChanges(changes);
}

void SceneCheckboxManager::applyPendingChanges()
{
    if (m_pendingChanges.empty() || m_applyingPending)
        return;
    // The push below can make the stack signal again; the flag turns such a nested call into a
    // plain return.
    m_applyingPending = true;
    // Taken out before the push, so that changes arriving meanwhile collect in an empty container
    // and not in the one being read.
    StyleChanges changes = std::move(m_pendingChanges);
    m_pendingChanges.clear();
    // Only a batch the stack took joins the step before it: a refused one would fold two
    // unrelated steps into one.
    if (!changes.empty() && !undoRedoRunning() && pushStyleChanges(changes))
        m_scene->actionStack()->merge(2);
    m_applyingPending = false;
}

// Returns true only if the stack accepted the batch. An empty batch, a missing scene or a running
// undo or redo gives false.
bool SceneCheckboxManager::pushStyleChanges(const StyleChanges &changes)
{
    // Earlier batches are steps on the stack themselves, so undo and redo replay them; pushing
    // here as well would record the same changes again.
    if (changes.empty() || undoRedoRunning() || !m_scene)
        return false;
    std::vector<SceneTextBatchParagraphFormatAction::Entry> entries;
    entries.reserve(changes.size());
    for (const auto &[position, style] : changes)
        entries.emplace_back(position, style.textProperties());
    // Puts the batch in ascending text order, whatever order the changes were collected in.
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    return m_scene->actionStack()->push(
        std::make_shared<SceneTextBatchParagraphFormatAction>(m_text, entries));
}

void SceneCheckboxManager::toggleCheckbox(int position)
{
    if (position == -1)
        return;
    const Row row = m_hierarchy.rowAt(position);
    if (row >= m_checkboxes.size())
        return;
    StyleChanges changes;
    // The list still holds the old state, so the toggled style is handed to propagate through
    // changes. The row takes it over when the text reports the new paragraph format.
    changes.insert_or_assign(position, m_checkboxes[row].style.toggledCheckbox());
    m_hierarchy.propagate(row, changes, true);
    pushStyleChanges(changes);
}

SceneLink SceneCheckboxManager::checkboxLink(QPointF point) const
{
    for (const Checkbox &row : m_checkboxes) {
        if (row.box.contains(point))
            return {row.box,
                    QStringLiteral("%1://index=%2")
                        .arg(QStringLiteral("qzcheckbox"))
                        .arg(row.position)};
    }
    return {};
}

void SceneCheckboxManager::paintDebug(SceneRenderContext &context)
{
    QPainter *painter = context.painter();
    if (!painter)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QBrush(Qt::blue), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    for (const Checkbox &row : m_checkboxes)
        painter->drawRect(row.box);
    painter->restore();
}
