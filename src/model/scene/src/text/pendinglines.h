#pragma once

// The empty lines below a text's end where the cursor may stand before anything is typed
// there. Each is one line of a plain paragraph, laid out once from the text's formats, so
// that the cursor and the text typed on a pending line stand where the other would.

#include "scene/text/textformats.h"

#include <QPointF>
#include <QTextLayout>

class QPainter;
class QTextBlock;
class QTextLine;

class PendingLines
{
public:
    explicit PendingLines(const TextFormats &formats);
    PendingLines(const PendingLines &) = delete;
    PendingLines &operator=(const PendingLines &) = delete;

    // From one pending line's top to the next one's.
    double lineHeight() const { return m_lineHeight; }
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }
    // The top of the first pending line below that line of block, in layout coordinates.
    double firstLineTop(const QTextBlock &block, const QTextLine &line) const;
    // The cursor of a pending line whose top is at top.
    void drawCursor(QPainter *painter, const QPointF &top) const;

private:
    QTextLayout m_layout;
    double m_lineHeight = 0;
    double m_ascent = 0;
    double m_descent = 0;
    double m_plainTopMargin = 0;
};
