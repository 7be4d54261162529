/*
 * Walks the participant's selected items layer by layer and answers each call with exactly one
 * ready signal, even without a scene or participant.
 */
#include "selectionanalyzer.h"

#include "scene/editing/sceneparticipant.h"
#include "scene/model/scene.h"

void SelectionAnalyzer::analyze(bool hasItems)
{
    if (!m_scene || !m_scene->participant()) {
        Q_EMIT ready(false, false, false, 0);
        return;
    }
    int count = 0;
    bool stroke = false;
    bool image = false;
    const auto &selection = m_scene->participant()->selectedItems();
    for (auto layer = selection.cbegin(); layer != selection.cend(); ++layer) {
        for (const SceneParticipant::SelectedItemRecord &record : layer.value()) {
            for (const SceneItemPtr &item : record.snapshots) {
                if (!item)
                    continue;
                ++count;
                stroke = stroke || item->type() == SceneItem::Line;
                image = image || item->type() == SceneItem::Image;
            }
        }
    }
    // hasItems overrules the walk: with false, three counted strokes are still reported as no
    // stroke, no image and a count of 0.
    Q_EMIT ready(hasItems, hasItems && stroke, hasItems && image, hasItems ? count : 0);
}
