#pragma once

// The page text's cursor, selection and input-method composition. The text changes only on
// the worker, through the scene's participant; operations that move the cursor first ask
// QML to commit its preedit text (commitInputMethod), so that the commit enters the
// worker's queue ahead of the move. Typed and composed text is never written to the log:
// only its length is.

#include "scene/editing/sceneparticipant.h"
#include "scene/text/paragraphstyle.h"
#include "scene/text/scenetextitem.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QTextCursor>
#include <QTextLayout>

#include <optional>

class SceneJobTracker;
class ScenePoster;
class TextCursorMirror;

class PageTextEditor : public QObject
{
    Q_OBJECT

public:
    // cursor: the mirror whose surrounding text is guessed ahead of the worker; jobs: where a
    // cursor move runs as a key action.
    PageTextEditor(const ScenePoster &poster, TextCursorMirror &cursor, SceneJobTracker &jobs);

    // A focus at a point then selects the word there for composing.
    bool composeWordAtCursorEnabled() const { return m_composeWordAtCursorEnabled; }
    void setComposeWordAtCursorEnabled(bool enabled) { m_composeWordAtCursorEnabled = enabled; }

    void createRootDocument(std::optional<scene::ParagraphStyle> initalParagraphFormat,
                            std::optional<qreal> textWidth);
    void clearRootDocument();
    // Without a point (NaN), the page text keeps a focus it has.
    void focusRootDocument(const QPointF &cursorPosition);
    // The page text, created first, gets the focus where new text goes, unless a text has
    // the cursor already.
    void focusForTyping();

    void clearSelectedText();
    void selectText(SceneParticipant::SelectionMode mode);
    void selectTextRange(int start, int end);
    void selectTextRange(const QPointF &startPosition, int end);
    void setCursorIndex(int index, bool keepAnchor);
    void setCursorPosition(const QPointF &position, bool keepAnchor,
                           SceneTextItem::AllowOverscroll overscroll);
    // A key action: showCursor, when given, shows or hides the cursor after the move.
    void moveCursor(SceneTextItem::MoveOperation operation, QTextCursor::MoveMode mode,
                    std::optional<bool> showCursor);
    void setCursorVisible(bool visible, bool updateScene);

    void deleteText(SceneTextItem::MoveOperation start, SceneTextItem::MoveOperation end);
    void replaceText(const QString &text, int replacementStart, int replacementLength,
                     int relativeCursorPos, SceneParticipant::ReplaceFlags flags);
    void setPreeditText(const QString &text, const QList<QTextLayout::FormatRange> &formats,
                        std::optional<int> cursor);
    void setComposeRange(int start, int length);
    void replaceComposeText(const QString &text, int relativeCursorPos,
                            SceneParticipant::ComposeState state);
    void beginInputMethodTransaction();
    void endInputMethodTransaction();

Q_SIGNALS:
    void commitInputMethod();

private:
    const ScenePoster &m_poster;
    TextCursorMirror &m_cursor;
    SceneJobTracker &m_jobs;
    bool m_composeWordAtCursorEnabled = false;
};
