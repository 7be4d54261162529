/*
 * Works out how many body paragraphs a gap needs, inserts them as line breaks and then measures
 * the result. The arithmetic depends on whether the position is at a paragraph's start, inside it,
 * at its end, or in an empty paragraph. The merge guard has to span all the pushes so that they
 * undo together, and the block rectangles are read last because the pushes move them.
 */
#include "editing/paragraphspacing.h"

#include "actions/scenetextaction-log.h"
#include "serialization/scenefile-log.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenetextaction-paragraph.h"
#include "scene/actions/scenetextaction.h"
#include "scene/actions/scenetextedits.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cmath>
#include <optional>

ItemSpacing insertSpaceForItems(SceneTextItem &item, int index, double height)
{
    SceneActionStack &stack = *item.scene()->actionStack();
    SceneParticipant::MergeGuard guard(&stack);
    const auto handling = SceneTextItem::IndentHandling::IndentFromTabs;

    QTextDocument &document = *item.layoutDocument();
    QTextCursor cursor(&document);
    cursor.setPosition(std::clamp(index, 0, item.length()));
    const bool atStart = cursor.atBlockStart();
    const bool atEnd = cursor.atBlockEnd();
    const bool emptyBlock = atStart && cursor.block().text().isEmpty();
    const int lastIndex = document.characterCount() - 1;
    std::optional<scene::ParagraphStyle> moving;
    // At a paragraph's end nothing of that paragraph moves down, so no style is carried over.
    if (!atEnd)
        moving = item.paragraphStyleAt(index);

    const double line = item.paragraphHeight(scene::ParagraphStyle::paragraph());
    int count = 0;
    if (line > 0) {
        // With height 100 and lines of 30, four paragraphs are needed. Inside a paragraph the
        // count is five, since the first break only splits it; an empty paragraph 30 tall already
        // fills part of the gap, leaving three.
        if (emptyBlock)
            count = static_cast<int>(std::ceil((height - item.blockRect(index).height()) / line));
        else
            count = static_cast<int>(std::ceil(height / line)) + (!atStart && !atEnd ? 1 : 0);
    }
    count = std::max(count, 0);
    LOG_DEBUG(lcSceneAction,
              "insertionIndex={} atBlockStart={} atBlockEnd={} blockIsEmpty={} newlines={}", index,
              atStart, atEnd, emptyBlock, count);
    ItemSpacing result;
    result.indexAfter = index + count + (atEnd ? 1 : 0);

    // At the text end one more break makes the paragraph that follows the gap.
    const int breaks = count + (index == lastIndex ? 1 : 0);
    if (breaks > 0) {
        stack.push(makeInsertAction(item, index, QString(breaks, QLatin1Char('\n'))));
        const int skipped = emptyBlock ? 1 : (atStart ? 0 : 1);
        // In that example, at the end of a filled paragraph, count 4 plus 1 minus the skipped one
        // gives four fresh paragraphs, from index + 1 to index + 4.
        const int fresh = count + (atEnd ? 1 : 0) - skipped;
        if (fresh > 0)
            stack.push(makeParagraphFormatAction(item, index + skipped, fresh,
                                                 scene::ParagraphStyle::paragraph(), handling));
        if (moving && result.indexAfter < item.length()
            && item.paragraphStyleAt(result.indexAfter) != *moving)
            stack.push(makeParagraphFormatAction(item, result.indexAfter, *moving,
                                                 SceneTextAction::PlaceCursor, handling));
    }

    const QRectF at = item.blockRect(index);
    const double edge = atStart ? at.top() : at.bottom();
    // Four paragraphs of 30 for height 100 leave 20 to spare, and y lands 10 below the edge.
    double spare = item.blockRect(result.indexAfter).top() - edge - height;
    if (spare < 0) {
        LOG_WARNING(lcSceneFileDefault, "Incorrect spacing. This is a bug");
        spare = 0;
    }
    result.y = edge + spare * 0.5;
    return result;
}
