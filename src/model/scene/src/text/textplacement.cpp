#include "text/textplacement.h"

#include <QTextDocument>

namespace {

// Root text widths of the page layouts when no width was asked for.
constexpr double kNarrowTextWidth = 740;
constexpr double kWideTextWidth = 1152;

} // namespace

TextPlacement::TextPlacement(QTextDocument &document, PageLayout pageLayout,
                             MarkBoundsDirty markBoundsDirty)
    : m_document(document),
      m_pageLayout(std::move(pageLayout)),
      m_markBoundsDirty(std::move(markBoundsDirty))
{
}

void TextPlacement::setPosition(const QPointF &position)
{
    m_markBoundsDirty();
    m_position = position;
    m_markBoundsDirty();
}

QPointF TextPlacement::textOrigin() const
{
    return QPointF(m_position.x() + (m_requestedWidth - m_document.textWidth()) / 2,
                   m_position.y());
}

bool TextPlacement::setRequestedWidth(double width)
{
    if (width == m_requestedWidth)
        return false;
    m_requestedWidth = width;
    return true;
}

bool TextPlacement::relayout()
{
    double width = m_requestedWidth;
    const Layout layout = m_pageLayout();
    if (layout == Layout::Reflow) {
        // A reflow width of 0 is one the scene has not given yet (a new root text gets it
        // when it is hooked up); a column of width 0 would put every letter on a line.
        if (m_reflowWidth > 0)
            width = m_reflowWidth;
    } else if (width == 0) {
        if (layout == Layout::Narrow)
            width = kNarrowTextWidth;
        else if (layout == Layout::Wide)
            width = kWideTextWidth;
    }
    if (width == m_document.textWidth())
        return false;
    m_markBoundsDirty();
    m_document.setTextWidth(width);
    m_markBoundsDirty();
    return true;
}
