/*
 * Replaces text around the cursor on behalf of input methods and tells them what begins at the
 * cursor. Both committed and composed text go through replaceRange, which trims what old and new
 * text share, removes and inserts the rest, merges the undo steps and places the cursor; the
 * caller's function says which range is meant. Preedit text bypasses that path and goes straight
 * to the item. A transaction holds one edit scope open across several calls, so that their
 * notifications are batched.
 */
#include "scene/editing/sceneparticipant.h"

#include "editing/sceneparticipant-log.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenetextaction.h"
#include "scene/actions/scenetextedits.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// A line feed of new text stands for the paragraph separator of the old.
bool sameReplaceCharacter(QChar old, QChar typed)
{
    if (typed == QLatin1Char('\n'))
        return old == QLatin1Char('\n') || old == QChar::ParagraphSeparator;
    return old == typed;
}

} // namespace

// The range function gets the insertion position p and returns an offset from p and a length: with
// p = 10, (-4, 4) replaces positions 6 to 10. It is called after prepareInsertion and so sees the
// item as that leaves it. cursorOffset counts from the start of text, and the result is the start
// of the whole range, including any characters that were kept.
template<typename RangeFunction>
int SceneParticipant::replaceRange(SceneTextItem &item, const QString &text, int cursorOffset,
                                   ReplaceFlags flags, RangeFunction range)
{
    SceneActionStack &actions = stack();
    // A preceding call with MergeWithSubsequentReplace left its own start here. If that call began
    // at undo count 5 and ended at 6, this one merges from 5 and both become one undo step. A
    // remembered start that is not below the current count is ignored.
    int mergeStart = actions.undoCount();
    if (m_replaceMergeStart >= 0 && m_replaceMergeStart < mergeStart)
        mergeStart = m_replaceMergeStart;
    // Used up by one call; the chain goes on just if this call carries the flag again.
    m_replaceMergeStart = -1;

    EditScope scope(this, &item, flags.testFlag(RequestedByInputMethod));
    // Taken before the removal, so that new runs get the style the replaced text had at the
    // cursor.
    const scene::CharacterStyle::Types style = item.characterStyleAt(m_cursorIndex);
    const int p = prepareInsertion(item);
    const auto [relativeStart, length] = range(p);
    const int start = p + relativeStart;
    const QString old = item.textAt(start, length);

    // Only what differs is removed and inserted, so that the characters an input method
    // merely repeats keep their ids, styles and anchored handwriting.
    const int textLength = static_cast<int>(text.size());
    // n counts the equal characters at the front. Old "hello" and new "help" give n = 3, and since
    // the ends differ, "lo" is removed and "p" inserted.
    int n = 0;
    const int shorter = std::min(textLength, static_cast<int>(old.size()));
    while (n < shorter && sameReplaceCharacter(old.at(n), text.at(n)))
        ++n;
    int i = textLength;
    int f = static_cast<int>(old.size());
    if (n < textLength) {
        // Both bounds stop at n, so the common end cannot overlap the common front. For old "aa"
        // and new "aaa", n is 2 and f is 2, so one "a" is inserted and nothing is removed.
        while (i > n && f > n && sameReplaceCharacter(old.at(f - 1), text.at(i - 1))) {
            --i;
            --f;
        }
    }
    // The ordinary removal runs just when removeBetweenImageBlocks returns false.
    if (f > n && !removeBetweenImageBlocks(start + n, f - n, 1))
        removeWithAnchors(makeRemoveAction(item, start + n, f - n, SceneTextAction::SelectRange),
                          start + n, f - n);

    // From here the offset counts from start + n. With start = 10, n = 3 and an offset of 4 it
    // becomes 1, and the final focus lands on 14.
    cursorOffset -= n;
    int inserted = 0;
    int runStart = n;
    // Goes one past the last new character, so that the run after the last line break is inserted
    // too: "ab\ncd" yields "ab" at k = 2 and "cd" at k = 5.
    for (int k = n; k <= i; ++k) {
        if (k < i && text.at(k) != QLatin1Char('\n'))
            continue;
        if (k > runStart) {
            insertRun(item, start + n + inserted, text.mid(runStart, k - runStart), style);
            inserted += k - runStart;
        }
        if (k < i) {
            // A line break is Enter, so lists continue and end as they do when typed.
            focus(item.id, start + n + inserted, false, false, -1);
            // The growth is measured because Enter need not add exactly one character. If it adds
            // none in "ab\ncd" with an offset of 5, the offset drops to 4, which is still the end
            // of "abcd".
            const int before = item.length();
            handleKeyEnter();
            const int grown = item.length() - before;
            inserted += grown;
            if (inserted < cursorOffset)
                cursorOffset += grown - 1;
        }
        runStart = k + 1;
    }

    // Covers the removal, the runs and whatever the Enter handling pushed.
    actions.merge(actions.undoCount() - mergeStart);
    if (flags.testFlag(MergeWithSubsequentReplace))
        m_replaceMergeStart = mergeStart;
    focus(item.id, start + n + cursorOffset, false, false, -1);
    // Needs the cursor already placed, since it looks at the word before m_cursorIndex. A list
    // conversion is pushed after the merge and is therefore an undo step apart from the typed
    // space.
    autoFormatOnSpace(item, text);
    return start;
}

void SceneParticipant::replaceText(const QString &text, int replacementStart, int replacementLength,
                                   int cursor, ReplaceFlags flags)
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item) {
        LOG_DEBUG(lcSceneParticipant, "replaceText: no document focused");
        return;
    }
    LOG_DEBUG(lcSceneParticipant, "replaceText text of {} characters, replacement={}/{}, cursor={}",
              text.size(), replacementStart, replacementLength, cursor);
    // replacementStart is relative to the insertion position, so p is not needed here.
    replaceRange(*item, text, cursor, flags, [replacementStart, replacementLength](int) {
        return std::pair<int, int>(replacementStart, replacementLength);
    });
}

void SceneParticipant::replaceComposeText(const QString &text, int cursor, ComposeState state)
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item) {
        LOG_DEBUG(lcSceneParticipant, "replaceComposeText: no document focused");
        return;
    }
    SceneTextItem *composing = item.get();
    const int start = replaceRange(*item, text, cursor, RequestedByInputMethod, [composing](int p) {
        // composeStart is a position in the item, so p is subtracted to get the offset
        // replaceRange expects. Without a compose range the text is inserted at p and nothing is
        // replaced.
        if (composing->composeStart() >= 0)
            return std::pair<int, int>(composing->composeStart() - p, composing->composeLength());
        return std::pair<int, int>(0, 0);
    });
    // Set after the edit, from the returned start, so the range also covers leading characters
    // that were kept. The next call replaces this range; with any other state it is cleared and
    // the text stays as ordinary text.
    if (state == ContinueComposingText)
        item->setComposeRange(start, static_cast<int>(text.size()));
    else
        item->setComposeRange(-1, 0);
}

void SceneParticipant::replaceComposeText(const QString &text,
                                          const QList<QTextLayout::FormatRange> &formats,
                                          std::optional<int> cursor)
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item) {
        LOG_DEBUG(lcSceneParticipant, "replaceComposeText: no document focused");
        return;
    }
    item->insertPreeditText(m_cursorIndex, text, formats, cursor);
}

void SceneParticipant::setComposingRange(int start, int length)
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item) {
        LOG_DEBUG(lcSceneParticipant, "setComposingRange: no document focused");
        return;
    }
    item->setComposeRange(start, length);
}

void SceneParticipant::beginInputMethodTransaction()
{
    // While a scope is open, further begins are just counted, and the scope lives until the
    // matching last end.
    if (m_inputMethodScope) {
        ++m_inputMethodDepth;
        return;
    }
    m_inputMethodDepth = 1;
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item) {
        LOG_DEBUG(lcSceneParticipant, "beginInputMethodTransaction: no document focused");
        return;
    }
    // Opened with suppress set: scopes of the same item opened inside it hand their change to it,
    // and it withholds the content signal when it closes. The cursor state still goes out.
    m_inputMethodScope = std::make_unique<EditScope>(this, item.get(), true);
}

void SceneParticipant::endInputMethodTransaction()
{
    --m_inputMethodDepth;
    // A surplus end brings the count back to zero, so the next begin starts afresh.
    if (m_inputMethodDepth <= 0) {
        m_inputMethodDepth = 0;
        m_inputMethodScope.reset();
    }
}

// Walks from the cursor to the next word start and notes whether a word end was passed on the way.
// Right after "Hello" the result is empty, after "Hello " it is WordStart, and after "Hello. " it
// is both. Inside a word the walk meets that word's end and the result is empty.
SceneParticipant::TextBoundaries SceneParticipant::textBoundariesAtCursor() const
{
    const TextBoundaries both(WordStart | SentenceStart);
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item)
        return {};
    const int larger = selectionEnd();
    if (item->pendingNewlines() > 0 || item->isBlockStart(larger))
        return both;
    const QTextBlock block = item->layoutDocument()->findBlock(larger);
    if (!block.isValid())
        return both;
    // A word after the real text makes its end a boundary like any other.
    const QString text = block.text() + QStringLiteral(" A");
    const int end = static_cast<int>(text.size());
    QTextBoundaryFinder word(QTextBoundaryFinder::Word, text);
    QTextBoundaryFinder sentence(QTextBoundaryFinder::Sentence, text);
    word.setPosition(larger - block.position());
    // The sentence finder does not search by itself; it is moved to each position the word finder
    // reaches and asked whether a sentence boundary lies there.
    sentence.setPosition(word.position());
    bool passedWordEnd = false;
    // Each further round moves the word finder forward, so the text length bounds the loop.
    for (int steps = 0; steps <= end; ++steps) {
        if (sentence.boundaryReasons().testFlag(QTextBoundaryFinder::EndOfItem))
            return word.position() == end ? TextBoundaries() : both;
        if (word.position() == end)
            return {};
        if (!word.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem)) {
            if (word.boundaryReasons().testFlag(QTextBoundaryFinder::EndOfItem)) {
                passedWordEnd = true;
                if (word.toNextBoundary() < 0)
                    return {};
            } else {
                if (word.toNextBoundary() < 0
                    || word.boundaryReasons().testFlag(QTextBoundaryFinder::EndOfItem))
                    return {};
            }
            sentence.setPosition(word.position());
            continue;
        }
        if (sentence.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem))
            return both;
        return passedWordEnd ? TextBoundaries() : TextBoundaries(WordStart);
    }
    return {};
}
