#pragma once

// The text cursor as the editor knows it: the record the participant last reported, with
// the guesses of the input method's surrounding text made since on the GUI thread, before
// the worker has run the edit. Each change announces the text properties whose values
// moved and, to the input method, exactly the queries whose answers moved. The controller
// hands it out whole (SceneController::textCursor), and QML binds to its properties there.

#include "scene/editing/sceneparticipant.h"
#include "scene/text/paragraphstyle.h"
#include "scene/text/textformats-characterstyle.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>

class TextCursorMirror : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant textDocumentId READ textDocumentId NOTIFY textDocumentIdChanged)
    Q_PROPERTY(QPointF textCursorPosition READ textCursorPosition NOTIFY textCursorPositionChanged)
    Q_PROPERTY(QPointF textCursorAnchorPosition READ textCursorAnchorPosition NOTIFY
                   textCursorAnchorPositionChanged)
    Q_PROPERTY(int textCursorIndex READ textCursorIndex NOTIFY textCursorIndexChanged)
    Q_PROPERTY(
        bool isTextCursorOnLastLine READ isTextCursorOnLastLine NOTIFY textCursorOnLastLineChanged)
    Q_PROPERTY(bool isTextCursorNewline READ isTextCursorNewline NOTIFY textCursorNewlineChanged)
    Q_PROPERTY(bool isTextCursorVisible READ isTextCursorVisible NOTIFY textCursorVisibleChanged)
    Q_PROPERTY(scene::ParagraphStyle textParagraphStyle READ textParagraphStyle NOTIFY
                   textParagraphStyleChanged)
    Q_PROPERTY(scene::CharacterStyle::Types textStyles READ textStyles NOTIFY textStylesChanged)
    Q_PROPERTY(scene::CharacterStyle::Types textSelectionStyles READ textSelectionStyles NOTIFY
                   textSelectionStylesChanged)
    Q_PROPERTY(
        QRectF textParagraphBounds READ textParagraphBounds NOTIFY textParagraphBoundsChanged)
    Q_PROPERTY(
        QRectF textSelectionBounds READ textSelectionBounds NOTIFY textSelectionBoundsChanged)
    Q_PROPERTY(bool hasTextSelection READ hasTextSelection NOTIFY hasTextSelectionChanged)
    Q_PROPERTY(bool hasPreliminaryLineBreaks READ hasPreliminaryLineBreaks NOTIFY
                   hasPreliminaryLineBreaksChanged)
    Q_PROPERTY(int textLineHeight READ textLineHeight NOTIFY textLineHeightChanged)
    Q_PROPERTY(
        int textCursorAnchorIndex READ textCursorAnchorIndex NOTIFY textCursorAnchorIndexChanged)
    Q_PROPERTY(
        int textAnchorLineHeight READ textAnchorLineHeight NOTIFY textAnchorLineHeightChanged)

public:
    // The record the participant last reported, with the local guesses of the input method's
    // surrounding text made since.
    const SceneParticipant::TextCursorState &state() const { return m_state; }
    // The text document's id as a variant; invalid without a text document.
    QVariant textDocumentId() const;
    QPointF textCursorPosition() const { return m_state.cursorPoint; }
    QPointF textCursorAnchorPosition() const { return m_state.anchorPoint; }
    int textCursorIndex() const { return m_state.cursorIndex; }
    bool isTextCursorOnLastLine() const { return m_state.onLastLine; }
    bool isTextCursorNewline() const { return m_state.enterInProgress; }
    bool isTextCursorVisible() const { return m_state.cursorVisible; }
    scene::ParagraphStyle textParagraphStyle() const { return m_state.paragraphStyle; }
    scene::CharacterStyle::Types textStyles() const { return m_state.characterStyles; }
    scene::CharacterStyle::Types textSelectionStyles() const { return m_state.selectionStyles; }
    QRectF textParagraphBounds() const { return m_state.cursorRect; }
    QRectF textSelectionBounds() const { return m_state.selectionBounds; }
    bool hasTextSelection() const { return m_state.hasSelection; }
    bool hasPreliminaryLineBreaks() const { return m_state.pendingNewlines > 0; }
    int textLineHeight() const { return m_state.cursorLineHeight; }
    int textCursorAnchorIndex() const { return m_state.anchorIndex; }
    int textAnchorLineHeight() const { return m_state.anchorLineHeight; }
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
