#pragma once

// A text's place on the page: its position, the width asked for it, the reflow width the
// scene gives a reflowing root text, and the width of the layout column that follows from
// them and from the page's layout preference. The column is centred in the width asked
// for. Every change of the text's box is marked dirty before and after, through the
// callback, so that both the old and the new box are repainted.

#include "scene/text/scenetextitem.h"

#include <QPointF>

#include <functional>

class QTextDocument;

class TextPlacement
{
public:
    using Layout = SceneTextItem::PreferredLayout;
    // The page's layout preference for this text: None for any text but the page's root
    // text, or without a page.
    using PageLayout = std::function<Layout()>;
    using MarkBoundsDirty = std::function<void()>;

    // The document must outlive the placement.
    TextPlacement(QTextDocument &document, PageLayout pageLayout, MarkBoundsDirty markBoundsDirty);

    QPointF position() const { return m_position; }
    void setPosition(const QPointF &position);
    // Maps layout coordinates to page coordinates.
    QPointF textOrigin() const;

    double requestedWidth() const { return m_requestedWidth; }
    // Whether the width changed; the caller lays the text out again then.
    bool setRequestedWidth(double width);
    double reflowWidth() const { return m_reflowWidth; }
    void setReflowWidth(double width) { m_reflowWidth = width; }
    // Gives the layout column the width that follows; whether it changed.
    bool relayout();

private:
    QTextDocument &m_document;
    PageLayout m_pageLayout;
    MarkBoundsDirty m_markBoundsDirty;
    QPointF m_position;
    double m_requestedWidth = 0;
    double m_reflowWidth = 0;
};
