#pragma once

// Undoable paragraph styles. The replicated text keeps one style per paragraph under the id
// of the line feed in front of it (the null id for the first paragraph). The actions work
// out once, when pushed, which paragraph gets which style, and from then on every redo and
// undo swaps each stored style with the one the paragraph has, so both are the same
// exchange and survive other authors' edits of other paragraphs.

#include "scene/actions/scenetextaction.h"
#include "scene/text/paragraphstyle.h"
#include "scene/text/scenetextitem.h"

#include "crdt/id.h"
#include "crdt/paragraphformatting.h"

#include <memory>
#include <utility>
#include <vector>

class SceneTextParagraphFormatAction : public SceneTextAction
{
public:
    using StyleObject = crdt::ParagraphFormatting::StyleObject;

    struct StyleChange
    {
        crdt::Id paragraph;
        // What the next redo or undo gives the paragraph.
        StyleObject style;
    };
    // A paragraph start and the number of tabs there that became indent levels.
    using TabRun = std::pair<int, int>;

    // length 0: the paragraph at position. A position at or past the text end means the
    // last paragraph.
    SceneTextParagraphFormatAction(SceneTextItem *item, int position, int length,
                                   const StyleObject &style, CursorMode cursorMode,
                                   SceneTextItem::IndentHandling indentHandling);

    crdt::Id startId() const { return m_startId; }
    crdt::Id endId() const { return m_endId; }
    bool hasEnd() const { return m_hasEnd; }
    const std::vector<StyleChange> &styleChanges() const { return m_styleChanges; }

    // Refused when no paragraph would change.
    bool initialize(Scene &scene) override;
    void redo(Scene &scene) override;
    void undo(Scene &scene) override;

protected:
    // The style the paragraph starting at position is to get; tabs that turn into indent
    // levels are noted in tabs for removal.
    virtual StyleObject styleFor(int position, const StyleObject &current,
                                 std::vector<TabRun> &tabs);
    // Consecutive tabs at the start of the paragraph at position.
    int leadingTabs(int position) const;

    StyleObject m_style;

private:
    void applyStyles(Scene &scene);

    crdt::Id m_startId;
    crdt::Id m_endId;
    bool m_hasEnd = false;
    // The range was at or past the text end: the cursor goes after the last character, and
    // when the last paragraph is empty the range starts behind that character.
    bool m_anchoredAfter = false;
    bool m_startAfter = false;
    SceneTextItem::IndentHandling m_indentHandling;
    std::vector<StyleChange> m_styleChanges;
    std::vector<std::shared_ptr<SceneTextRemoveAction>> m_tabRemovals;
};

// Indents (direction 1) or unindents every indentable paragraph of a range.
class SceneTextParagraphIndentAction : public SceneTextParagraphFormatAction
{
public:
    SceneTextParagraphIndentAction(SceneTextItem *item, int direction, int position,
                                   int length = 0);

    bool indents() const { return m_direction == 1; }

protected:
    StyleObject styleFor(int position, const StyleObject &current,
                         std::vector<TabRun> &tabs) override;

private:
    int m_direction;
    // A paragraph already at its maximum level wraps to 0, unless the range holds several
    // paragraphs of which one can still go further in.
    bool m_cycleAtMaximum = true;
};

// Gives several paragraphs each its own style in one step; the cursor stays.
class SceneTextBatchParagraphFormatAction : public SceneTextAction
{
public:
    using StyleObject = crdt::ParagraphFormatting::StyleObject;
    // A paragraph start position and its new style.
    using Entry = std::pair<int, StyleObject>;

    SceneTextBatchParagraphFormatAction(SceneTextItem *item, const std::vector<Entry> &styles);

    const std::vector<SceneTextParagraphFormatAction::StyleChange> &styleChanges() const
    {
        return m_styleChanges;
    }

    bool initialize(Scene &scene) override;
    void redo(Scene &scene) override;
    void undo(Scene &scene) override;

private:
    std::vector<SceneTextParagraphFormatAction::StyleChange> m_styleChanges;
};
