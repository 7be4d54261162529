/*
 * Applies character and paragraph styles to the selection or at the cursor and turns typed list
 * markers into list paragraphs. Changes to existing text are built as actions and pushed onto the
 * undo stack, while a character style chosen without a selection just changes the item's cursor
 * style. The character style methods open an edit scope first, so the cursor state is reported
 * once at the end. autoFormatOnSpace runs after a replacement and relies on the cursor standing
 * just past the typed space.
 */
#include "scene/editing/sceneparticipant.h"

#include "editing/sceneparticipant-log.h"

#include "actions/scenetextaction-format.h"
#include "scene/actions/sceneaction.h"
#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenetextaction-paragraph.h"
#include "scene/actions/scenetextaction.h"
#include "scene/actions/scenetextedits.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QMetaEnum>
#include <QRegularExpression>

#include <algorithm>

namespace {

// valueToKey returns null for a value without a key of its own, such as a combination of flags,
// and the log needs a real string.
const char *characterStyleName(scene::CharacterStyle::Type style)
{
    const char *name
        = QMetaEnum::fromType<scene::CharacterStyle::Types>().valueToKey(static_cast<int>(style));
    return name ? name : "None";
}

const char *paragraphTypeName(const scene::ParagraphStyle &style)
{
    const char *name = QMetaEnum::fromType<scene::ParagraphStyle::Type>().valueToKey(
        static_cast<int>(style.type()));
    return name ? name : "";
}

// Matches a word that is exactly one of the characters *, + and -; a word such as "--" stays text.
const QRegularExpression &bulletMarker()
{
    // A function-local static is built once, thread-safely, on first use.
    static const QRegularExpression pattern = [] {
        QRegularExpression expression(QStringLiteral("^[\\*\\+\\-]$"));
        expression.optimize();
        return expression;
    }();
    return pattern;
}

} // namespace

// Toggles the style: a range that already reports it loses it, any other range gains it.
void SceneParticipant::setTextStyle(scene::CharacterStyle::Type style)
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item) {
        LOG_DEBUG(lcSceneParticipant, "setTextStyle: no document focused");
        return;
    }
    EditScope scope(this, item.get(), false);
    if (!hasSelection()) {
        LOG_DEBUG(lcSceneParticipant, "setTextStyle: no selection - toggle cursor style {}",
                  characterStyleName(style));
        // Pushes no action, so this toggle is not an undo step of its own.
        item->toggleCursorStyle(style);
        return;
    }
    const int start = selectionStart();
    const int end = selectionEnd();
    const scene::CharacterStyle::Types present = item->stylesInRange(start, end - start).first;
    const scene::CharacterStyle::Types wanted(style);
    // With two flags present, asking for one of them means Remove, and asking for a third means
    // Add. None is compared by equality, because a mask without bits would count as contained in
    // every range.
    const bool remove = style != scene::CharacterStyle::None
        ? (present & wanted) == wanted
        : present == scene::CharacterStyle::None;
    LOG_DEBUG(lcSceneParticipant, "setTextStyle {} -> {}, style: {}, op: {}", start, end,
              characterStyleName(style), remove ? "true" : "false");
    push(makeRangeFormatAction(*item, start, end - start, style,
                               remove ? SceneTextItem::RangeOperation::Remove
                                      : SceneTextItem::RangeOperation::Add,
                               SceneTextAction::SelectRange));
}

void SceneParticipant::addTextStyleWithPayload(scene::CharacterStyle::Type style,
                                               const QString &payload)
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item) {
        LOG_DEBUG(lcSceneParticipant, "addTextStyleWithPayload: no document focused");
        return;
    }
    EditScope scope(this, item.get(), false);
    // Unlike setTextStyle there is no cursor style to fall back on: a payload needs a range of
    // text to attach to.
    if (!hasSelection()) {
        LOG_DEBUG(lcSceneParticipant, "addTextStyleWithPayload: no selection - abort");
        return;
    }
    const int start = selectionStart();
    const int end = selectionEnd();
    // A link target may carry a query; only its length is logged.
    LOG_DEBUG(lcSceneParticipant, "addTextStyleWithPayload {} -> {}, style: {}, payload of {}",
              start, end, characterStyleName(style), payload.size());
    push(makeRangeFormatPayloadAction(*item, start, end - start, style, payload,
                                      SceneTextAction::SelectRange));
}

void SceneParticipant::removeTextStyleWithPayload(scene::CharacterStyle::Type style)
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item) {
        LOG_DEBUG(lcSceneParticipant, "removeTextStyleWithPayload: no document focused");
        return;
    }
    EditScope scope(this, item.get(), false);
    const int start = selectionStart();
    const int end = selectionEnd();
    LOG_DEBUG(lcSceneParticipant, "removeTextStyleWithPayload {} -> {}, style: {}", start, end,
              characterStyleName(style));
    // Without a selection the range is the one character after the cursor: at 7 it covers 7 to 8.
    // A cursor standing in the styled text is thus enough to remove the style.
    push(makeRangeFormatPayloadRemoveAction(*item, start, std::max(end - start, 1), style));
}

void SceneParticipant::setParagraphStyle(const scene::ParagraphStyle &style,
                                         SceneTextItem::IndentHandling handling)
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item) {
        LOG_DEBUG(lcSceneParticipant, "setParagraphStyle: no document focused");
        return;
    }
    if (hasSelection()) {
        applyParagraphStyle(*item, style, false, handling);
        return;
    }
    // Choosing the style already in force leaves no undo step. With pending newlines the check is
    // skipped, because the style is meant for a paragraph that is yet to be made.
    if (item->pendingNewlines() == 0 && item->paragraphStyleAt(m_cursorIndex) == style)
        return;
    // Committing the newlines and styling the new paragraph become one undo step.
    MergeGuard guard(&stack());
    // A style chosen below the text end applies to a real paragraph.
    commitPendingNewlines(*item);
    applyParagraphStyle(*item, style, false, handling);
}

void SceneParticipant::autoFormatOnSpace(SceneTextItem &item, const QString &text)
{
    // Reacts to a lone space; longer text that merely ends in a space converts nothing.
    if (text != QLatin1String(" "))
        return;
    // Position of the space itself. When "- " has been typed at a block start of 20, the cursor is
    // at 22, p is 21, the word is "-" and start is 20.
    const int p = m_cursorIndex - 1;
    const QString word = item.wordBefore(p);
    LOG_DEBUG(lcSceneParticipant, "word before space: {} characters", word.size());
    if (word.isEmpty())
        return;
    const int start = p - static_cast<int>(word.size());
    // A marker counts just as the first word of its block; "a - " stays as typed.
    if (!item.isBlockStart(start))
        return;
    // In a paragraph that is already a list item, a marker is kept as text and the list type does
    // not change.
    const bool listItem = item.paragraphStyleAt(start).isListItem();
    if (bulletMarker().match(word).hasMatch()) {
        LOG_DEBUG(lcSceneParticipant, "bulletpoint match");
        if (!listItem)
            replaceWithParagraphStyle(item, start, word, scene::ParagraphStyle::bulletpoint());
    } else if (word == m_checkboxMarker) {
        LOG_DEBUG(lcSceneParticipant, "checkbox match");
        if (!listItem)
            replaceWithParagraphStyle(item, start, word,
                                      scene::ParagraphStyle::checkboxUnchecked());
    } else if (word == m_numberedListMarker) {
        LOG_DEBUG(lcSceneParticipant, "numbered list match");
        if (!listItem)
            replaceWithParagraphStyle(item, start, word, scene::ParagraphStyle::numberedList());
    }
}

void SceneParticipant::replaceWithParagraphStyle(SceneTextItem &item, int start,
                                                 const QString &word,
                                                 const scene::ParagraphStyle &style)
{
    LOG_DEBUG(lcSceneParticipant, "- replace '{}' with paragraph style {}", word,
              paragraphTypeName(style));
    // One macro makes removal and formatting a single undo step, so undo brings the marker and its
    // space back together with the old style.
    auto macro = std::make_shared<SceneMacroAction>();
    // The extra character is the space after the marker. The removal begins at start, so start is
    // still in the same paragraph when the format action is applied.
    macro->addAction(makeRemoveAction(item, start, static_cast<int>(word.size()) + 1,
                                      SceneTextAction::PlaceCursor));
    macro->addAction(makeParagraphFormatAction(item, start, style, SceneTextAction::PlaceCursor,
                                               SceneTextItem::IndentHandling::IndentFromTabs));
    push(std::move(macro));
}
