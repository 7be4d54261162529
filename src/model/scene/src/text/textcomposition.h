#pragma once

// The input method's two ways of showing text being composed in a text item: preedit text
// drawn in a block's layout without entering the document, with the cursor's offset inside
// it, and a compose range of document text shown underlined, which follows the edits of the
// text. Both live in the layout of one block of the layout document; the area each change
// needs repainted goes to the callback in layout coordinates.

#include <QList>
#include <QRectF>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>

#include <functional>
#include <optional>

class QTextDocument;

class TextComposition
{
public:
    using MarkAreaDirty = std::function<void(const QRectF &layoutArea)>;

    // The document must outlive the composition.
    TextComposition(QTextDocument &document, MarkAreaDirty markAreaDirty);

    int preeditCursorOffset() const { return m_preeditCursorOffset; }
    int composeStart() const { return m_composeStart; }
    int composeLength() const { return m_composeLength; }

    // Shows text as preedit text at index with the input method's formats and, when text is
    // not empty, the typing look. Answers whether the cursor shows: only when the input
    // method places it; none for an index outside the document.
    std::optional<bool> showPreedit(int index, const QString &text,
                                    const QList<QTextLayout::FormatRange> &formats,
                                    std::optional<int> cursor, const QTextCharFormat &typing);

    void setComposeRange(int start, int length);
    // Underlines the compose range in its block's layout, or clears the block's formats for
    // an empty range.
    void updateComposeFormat();
    // The compose range over an insertion or removal of length characters at position.
    void textInserted(int position, int length);
    void textRemoved(int position, int length);

private:
    QTextDocument &m_document;
    MarkAreaDirty m_markAreaDirty;
    int m_preeditCursorOffset = 0;
    int m_composeStart = -1;
    int m_composeLength = 0;
};
