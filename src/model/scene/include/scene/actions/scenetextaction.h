#pragma once

// Undoable edits of a text item's replicated text. Only the first redo works by position;
// from then on an action knows the characters it created or removed by their ids, so undo
// and redo hit the same characters after other authors' edits were merged in. Characters
// created again get fresh ids, and the old-to-new mapping goes into the item's id remap
// table so that every other action still holding the old ids finds them.
//
// Actions change only the replicated text; the item's layout follows from its
// notifications. They hold nothing but the pointer to their item.

#include "scene/actions/sceneaction.h"

#include "crdt/formatinfo.h"
#include "crdt/id.h"
#include "crdt/textdocument.h"
#include "crdt/textstyle.h"

#include <QRect>
#include <QString>

#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

class SceneTextItem;

class SceneTextAction : public SceneAction
{
public:
    enum CursorMode : int {
        PlaceCursor = 0,
        // Redo and undo select what they brought back.
        SelectRange = 1,
        LeaveCursor = 2,
    };

    SceneTextAction(SceneTextItem *item, int position, CursorMode cursorMode);

    SceneTextItem *textItem() const { return m_item; }
    int position() const { return m_position; }
    CursorMode cursorMode() const { return m_cursorMode; }

    // The visual index of id (0 for the null id), one further when after is set; negative
    // when the text does not hold id. A deleted character gives the index it stood at.
    int visualPosition(crdt::Id id, bool after) const;
    // Puts the cursor at lastId (after or before it), or selects firstId..lastId with
    // SelectRange, through the scene's text front end.
    void restoreCursor(crdt::Id firstId, crdt::Id lastId, bool after) const;

protected:
    SceneTextItem *m_item;
    int m_position;
    CursorMode m_cursorMode;
};

// Typed, pasted or generated text, which may hold several paragraphs.
class SceneTextInsertAction : public SceneTextAction
{
public:
    // Paragraph separators, CR LF and lone CR in text become line feeds. Without a format
    // the text takes whatever styles its place has; with one it goes to the side of
    // neighbouring style markers where that format holds.
    SceneTextInsertAction(SceneTextItem *item, int position, const QString &text,
                          std::optional<crdt::FormatState> format = std::nullopt);

    const QString &text() const { return m_text; }
    crdt::IdRange ids() const { return m_ids; }
    const std::optional<crdt::FormatState> &format() const { return m_format; }

    bool initialize(Scene &scene) override;
    void redo(Scene &scene) override;
    void undo(Scene &scene) override;
    // Folds in a one-character insert right behind this one, up to and including the
    // white-space that ends a word.
    bool tryMerge(const SceneAction &other) override;

private:
    crdt::IdRange m_ids;
    QString m_text;
    std::optional<crdt::FormatState> m_format;
};

// An image that stands as one character of the text.
class SceneInlineImageInsertAction : public SceneTextAction
{
public:
    // The image resource must already be stored under imageName.
    SceneInlineImageInsertAction(SceneTextItem *item, int position, const QString &imageName,
                                 std::optional<QRect> imageRect = std::nullopt);

    crdt::Id imageId() const { return m_imageId; }

    void redo(Scene &scene) override;
    void undo(Scene &scene) override;

private:
    QString m_imageName;
    std::optional<QRect> m_imageRect;
    crdt::Id m_imageId;
};

class SceneTextRemoveAction : public SceneTextAction
{
public:
    SceneTextRemoveAction(SceneTextItem *item, int position, int length, CursorMode cursorMode,
                          bool forward = false);

    int length() const { return m_length; }
    const std::set<int> &imageRanges() const { return m_imageRanges; }
    crdt::IdRange restoredIds() const { return m_restoredIds; }
    bool forward() const { return m_forward; }

    bool initialize(Scene &scene) override;
    void redo(Scene &scene) override;
    void undo(Scene &scene) override;

protected:
    void setImageRanges(const std::unordered_set<int> &ranges);

    int m_length;
    std::vector<crdt::IdRange> m_removedRanges;
    crdt::IdRange m_restoredIds;
    QString m_removedText;
    std::vector<crdt::TextDocument::RemovedText::Paragraph> m_paragraphs;
    // Indices into m_removedRanges of the ranges that are one inline image each.
    std::set<int> m_imageRanges;
    bool m_forward;
};

// One character taken by Delete or Backspace; a run of key presses folds into one action.
class SceneTextRemoveCharAction : public SceneTextRemoveAction
{
public:
    SceneTextRemoveCharAction(SceneTextItem *item, int position, bool forward, int length = 1);

    bool tryMerge(const SceneAction &other) override;
};
