#pragma once

// Undoable character styles of a text range. In the replicated text a styled range is a
// pair of zero-width markers, a start in front of its first character and an end behind
// its last; a pair is named by its start marker's id and its end marker always has that id
// plus 1. The actions delete and re-create exactly the pairs they touched, found by id, so
// styles other authors set or cleared in the meantime stay as they are.

#include "scene/actions/scenetextaction.h"
#include "scene/text/scenetextitem.h"
#include "scene/text/textformats-characterstyle.h"

#include "crdt/id.h"
#include "crdt/textstyle.h"

#include <QString>

#include <vector>

// Sets or clears a style without payload (bold, italic) over a range. Undo and redo are the
// same toggle: each deletes the pairs the last application created and re-creates the ones
// it deleted.
class SceneTextRangeFormatAction : public SceneTextAction
{
public:
    SceneTextRangeFormatAction(SceneTextItem *item, int position, int length,
                               scene::CharacterStyle::Type style,
                               SceneTextItem::RangeOperation operation, CursorMode cursorMode);

    int length() const { return m_length; }
    scene::CharacterStyle::Type style() const { return m_style; }
    SceneTextItem::RangeOperation operation() const { return m_operation; }

    void redo(Scene &scene) override;
    void undo(Scene &scene) override;

private:
    std::vector<crdt::Id> m_added;
    std::vector<crdt::Id> m_removed;
    int m_length;
    scene::CharacterStyle::Type m_style;
    SceneTextItem::RangeOperation m_operation;
    bool m_first = true;
};

// Sets a style that carries a payload (a link and its target) over a range, as one pair.
class SceneTextRangeFormatPayloadAction : public SceneTextAction
{
public:
    SceneTextRangeFormatPayloadAction(SceneTextItem *item, int position, int length,
                                      scene::CharacterStyle::Type style, const QString &payload,
                                      CursorMode cursorMode);

    crdt::TextStyle styleCode() const { return m_style; }
    const QString &payload() const { return m_payload; }
    // Null until a first redo succeeded.
    crdt::Id pair() const { return m_pair; }

    // Refused over a range that already shows the style on any character.
    bool initialize(Scene &scene) override;
    void redo(Scene &scene) override;
    void undo(Scene &scene) override;

private:
    int m_length;
    crdt::Id m_pair;
    crdt::TextStyle m_style;
    QString m_payload;
    bool m_first = true;
};

// Takes away every payload pair of a style that reaches into a range; its redo and undo
// select from the first pair's start to the last one's end.
class SceneTextRangeFormatPayloadRemoveAction : public SceneTextAction
{
public:
    struct RemovedPayload
    {
        crdt::Id start;
        QString payload;
    };

    SceneTextRangeFormatPayloadRemoveAction(SceneTextItem *item, int position, int length,
                                            scene::CharacterStyle::Type style);

    crdt::TextStyle styleCode() const { return m_style; }
    // In the order the text reported them; they keep the ids of the first removal.
    const std::vector<RemovedPayload> &removedPayloads() const { return m_removed; }

    // Refused over a range on which no character shows the style.
    bool initialize(Scene &scene) override;
    void redo(Scene &scene) override;
    void undo(Scene &scene) override;

private:
    int m_length;
    crdt::TextStyle m_style;
    std::vector<RemovedPayload> m_removed;
    bool m_first = true;
};
