#pragma once

// The checkbox paragraphs of a scene's root text, with the square of each box on the page.
// It follows the text's edits to keep its table current, derives the states that a change
// of one box implies for the boxes of its list, and records them as one undoable paragraph
// style change. It answers the scene's link lookup over a box, toggles a box on request and
// lets a tick, a cross or a long stroke drawn over boxes toggle them instead of becoming
// ink.
//
// One manager per scene, made right after the anchor manager with the same root text;
// everything runs on the document's worker thread.

#include "scene/anchors/checkboxhierarchy.h"
#include "scene/items/line.h"
#include "scene/model/scenelink.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include <vector>

class Scene;
class SceneRenderContext;
class SceneTextItem;

class SceneCheckboxManager : public QObject
{
    Q_OBJECT

public:
    using Checkbox = CheckboxRow;

    static constexpr double boxSize = 60;

    // Subscribes to the text's edits and the scene's stack, and fills the table.
    SceneCheckboxManager(Scene *scene, SceneTextItem *rootText);
    ~SceneCheckboxManager() override;

    Scene *scene() const { return m_scene; }
    SceneTextItem *rootText() const { return m_text; }
    const std::vector<Checkbox> &checkboxes() const { return m_checkboxes; }
    bool hasCheckboxes() const { return !m_checkboxes.empty(); }
    // PELLOMA_VISUALIZE_CHECKBOXES was set when the manager was made.
    bool visualizationEnabled() const { return m_visualize; }

    // The link "qzcheckbox://index=<position>" of the box under point; empty when none.
    SceneLink checkboxLink(QPointF point) const;
    // Toggles the box of the checkbox paragraph starting at position, with the states it
    // implies; nothing for a position where none starts.
    void toggleCheckbox(int position);
    // Whether the stroke toggled boxes: a mark on a box, or a long stroke down through a
    // column of boxes (an eraser stroke only unticks). True only when the stack took the
    // toggles; a stroke that toggles nothing is left to be ink.
    bool checkboxHitByLine(const Line &line);
    // The stroke touches or crosses the rectangle.
    static bool lineCrossesRect(const Line &line, const QRectF &rect);
    void paintDebug(SceneRenderContext &context);

    // --- following the text; public for the scene's tests
    void updateCheckboxes(int position, int delta);
    void onParagraphFormatted(int position, const scene::ParagraphStyle &style);
    void applyPendingChanges();
    // Pushes the map as one paragraph format action; true when the stack took it.
    bool pushStyleChanges(const StyleChanges &changes);

private:
    using Row = CheckboxHierarchy::Row;

    void activate();
    void findAllCheckboxes();
    bool updateBox(Checkbox &row);
    void addCheckbox(int position, const scene::ParagraphStyle &style);
    void removeCheckbox(Row row);
    QRectF boxForParagraph(int position, const scene::ParagraphStyle &style) const;
    bool hasNonCheckboxBetween(int earlier, int later) const;
    bool undoRedoRunning() const;

    Scene *m_scene;
    SceneTextItem *m_text;
    std::vector<Checkbox> m_checkboxes;
    CheckboxHierarchy m_hierarchy;
    bool m_visualize = false;
    StyleChanges m_pendingChanges;
    bool m_applyingPending = false;
};
