#pragma once

// The text cursor as the editor knows it: the record the participant last reported, with
// the guesses of the input method's surrounding text made since on the GUI thread, before
// the worker has run the edit. Each change announces the text properties whose values
// moved and, to the input method, exactly the queries whose answers moved.

#include "scene/editing/sceneparticipant.h"

#include <QObject>
#include <QString>
#include <QVariant>

class TextCursorMirror : public QObject
{
    Q_OBJECT

public:
    const SceneParticipant::TextCursorState &state() const { return m_state; }
    // The text document's id as a variant; invalid without a text document.
    QVariant textDocumentId() const;
    bool hasTextDocument() const { return m_state.textDocumentId.counter() != 0; }

    // The mirror rule: the participant's record replaces the whole state.
    void apply(const SceneParticipant::TextCursorState &state);
    // Guesses of the surrounding text: a typed key, a replacement, and a selection of the
    // page text's range [start, end] (the anchor at start).
    void guessKeyStroke(const QString &text, int key);
    void guessReplacement(const QString &text, int replacementStart, int replacementLength,
                          int relativeCursorPos);
    void guessSelection(int start, int end);

Q_SIGNALS:
    void textDocumentIdChanged();
    void textCursorPositionChanged();
    void textCursorAnchorPositionChanged();
    void textCursorIndexChanged();
    void textCursorOnLastLineChanged();
    void textCursorNewlineChanged();
    void textCursorVisibleChanged();
    void textParagraphStyleChanged();
    void textStylesChanged();
    void textSelectionStylesChanged();
    void textParagraphBoundsChanged();
    void textSelectionBoundsChanged();
    void hasTextSelectionChanged();
    void hasPreliminaryLineBreaksChanged();
    void textLineHeightChanged();
    void textCursorAnchorIndexChanged();
    void textAnchorLineHeightChanged();
    void inputMethodUpdateNeeded(Qt::InputMethodQueries queries);
    // The cursor, anchor or absolute position moved.
    void textCursorStateChanged();

private:
    SceneParticipant::TextCursorState m_state;
};
