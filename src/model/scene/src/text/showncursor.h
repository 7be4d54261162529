#pragma once

// The cursor as a text shows it: placing it, showing it, moving it and moving it over edits
// repaint the areas it leaves and takes, and a change of the pending lines it stands on,
// which change the text's painted height, is reported. Placing or moving it forgets the
// styles set for typing, which hold only where they were set.

#include "scene/text/scenetextitem.h"

#include <QRectF>

#include <functional>

class QTextDocument;
class TextComposition;
class TextCursor;
class TextGeometry;
class TextSelection;
class TypingStyle;

class ShownCursor
{
public:
    using MarkLayoutDirty = std::function<void(const QRectF &layoutArea)>;
    using HeightChanged = std::function<void()>;

    // Everything given must outlive the shown cursor.
    ShownCursor(QTextDocument &document, TextCursor &cursor, TextSelection &selection,
                TextGeometry &geometry, const TextComposition &composition,
                TypingStyle &typingStyle, MarkLayoutDirty markLayoutDirty,
                HeightChanged heightChanged);
    ShownCursor(const ShownCursor &) = delete;
    ShownCursor &operator=(const ShownCursor &) = delete;

    void place(int index, int pendingLines);
    void setVisible(bool visible);
    void move(SceneTextItem::MoveOperation op, SceneTextItem::AllowOverscroll overscroll);
    void removePendingLine();
    // Text of delta characters (negative: removed) at index moves the selection, or without
    // one a cursor behind it.
    void moveOverEdit(int index, int delta);

private:
    void repaint(int index, int pendingLines);

    QTextDocument &m_document;
    TextCursor &m_cursor;
    TextSelection &m_selection;
    TextGeometry &m_geometry;
    const TextComposition &m_composition;
    TypingStyle &m_typingStyle;
    MarkLayoutDirty m_markLayoutDirty;
    HeightChanged m_heightChanged;
};
