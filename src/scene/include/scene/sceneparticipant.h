#pragma once

// The text-editing front end of a scene (typing, keys, paste, composition, styles). The
// scene creates it after its records and tree. For now it only places the cursor and the
// selection of the scene's root text, which is what undo and redo of text edits ask of it.

#include "scene/paragraphstyle.h"

#include "crdt/id.h"

#include <optional>
#include <utility>

class Scene;

class SceneParticipant
{
public:
    explicit SceneParticipant(Scene *scene) : m_scene(scene) { }
    SceneParticipant(const SceneParticipant &) = delete;
    SceneParticipant &operator=(const SceneParticipant &) = delete;

    Scene *scene() const { return m_scene; }

    // Puts the cursor of text item itemId at position, with selection (anchor, position)
    // or none. Without force nothing happens when that cursor is already shown.
    void focus(crdt::Id itemId, int position,
               std::optional<std::pair<int, int>> selection = std::nullopt, bool force = false);
    // Selects from anchor to position in the focused text, the cursor at position.
    void setSelection(int anchor, int position);

    // The cursor state takes the paragraph style at the root text's cursor, after a
    // paragraph style changed under it.
    void refreshParagraphStyle();
    const scene::ParagraphStyle &cursorParagraphStyle() const { return m_cursorParagraphStyle; }

    crdt::Id focusedItem() const { return m_focusedItem; }
    // The empty lines below the text end that the cursor of the focused text stands on; 0
    // while no text has the focus.
    int pendingNewlines() const;

private:
    Scene *m_scene;
    crdt::Id m_focusedItem;
    scene::ParagraphStyle m_cursorParagraphStyle;
};
