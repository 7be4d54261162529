#pragma once

// One key action of the page editor, as the key handler decides it from a key event and the
// controller carries it out: a kind, and for cursor moves the move and its mode, for key
// strokes the text.

#include "scene/text/scenetextitem.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTextCursor>

struct SceneKeyHandlerAction
{
    Q_GADGET
    Q_PROPERTY(Type type MEMBER type)
    Q_PROPERTY(QString text MEMBER text)

public:
    enum Type {
        None = 0,
        KeyStroke = 1,
        CursorMove = 2,
        Enter = 3,
        Backspace = 4,
        Delete = 5,
        DeleteEndOfLine = 6,
        DeleteEndOfWord = 7,
        DeleteStartOfWord = 8,
        DeleteStartOfLine = 9,
        SelectAll = 10,
        PageUp = 11,
        PageDown = 12,
        Undo = 13,
        Redo = 14,
        Copy = 15,
        Cut = 16,
        Paste = 17,
        PasteAndMatchStyle = 18,
        LineBreak = 19,
        SelectionToolToggle = 20,
        Indent = 21,
        Unindent = 22,
        TitleStyle = 23,
        SubheadingStyle = 24,
        Subheading2Style = 25,
        ParagraphStyle = 26,
        BulletpointStyle = 27,
        CheckboxStyle = 28,
        NumberedList = 29,
        BoldStyle = 30,
        ItalicStyle = 31,
        // The word after the cursor with the white space that follows it, as the word keys of
        // the desktops other than the Mac take it: what stays starts with the next word.
        DeleteToNextWord = 32,
    };
    Q_ENUM(Type)

    Type type = None;
    SceneTextItem::MoveOperation moveOperation = SceneTextItem::MoveOperation::NoMove;
    QTextCursor::MoveMode moveMode = QTextCursor::MoveAnchor;
    QString text;
};

Q_DECLARE_METATYPE(SceneKeyHandlerAction)
