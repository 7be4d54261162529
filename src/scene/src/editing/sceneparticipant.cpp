/*
 * Moves the cursor and selection of a scene's root text and records the text's id as the focused
 * item. The root text is fetched anew in each method, and without a scene or a text nothing
 * happens, or zero is returned. Callers may therefore use it before a text exists.
 */
#include "scene/sceneparticipant.h"

#include "scene/scene.h"
#include "scene/scenetextitem.h"

#include <algorithm>

void SceneParticipant::focus(crdt::Id itemId, int position,
                             std::optional<std::pair<int, int>> selection, bool force)
{
    SceneTextItem *text = m_scene ? m_scene->rootText().get() : nullptr;
    if (!text || text->id != itemId)
        return;
    // A repeat of the state already in force is dropped without touching the text; force sends the
    // same values through again.
    if (!force && m_focusedItem == itemId && text->cursorIndex() == position
        && text->selection() == selection)
        return;
    m_focusedItem = itemId;
    if (selection)
        text->setSelection(selection->first, selection->second);
    else
        text->clearSelection();
    text->setCursorIndex(position, 0);
    text->setCursorVisible(true);
}

void SceneParticipant::setSelection(int anchor, int position)
{
    SceneTextItem *text = m_scene ? m_scene->rootText().get() : nullptr;
    if (!text)
        return;
    m_focusedItem = text->id;
    text->setSelection(anchor, position);
    text->setCursorIndex(position, 0);
}

void SceneParticipant::refreshParagraphStyle()
{
    SceneTextItem *text = m_scene ? m_scene->rootText().get() : nullptr;
    if (!text)
        return;
    // A cursor index below zero asks for the style at position 0.
    m_cursorParagraphStyle = text->paragraphStyleAt(std::max(text->cursorIndex(), 0));
}

int SceneParticipant::pendingNewlines() const
{
    const SceneTextItem *text = m_scene ? m_scene->rootText().get() : nullptr;
    return text && !m_focusedItem.isNull() && text->id == m_focusedItem ? text->pendingNewlines()
                                                                        : 0;
}
