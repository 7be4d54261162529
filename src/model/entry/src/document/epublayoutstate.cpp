/*
 * Holds the layout and the paging progress of an EPUB; its setters store only a value that differs
 * and tell whether they did.
 */
#include "document/epublayoutstate.h"

#include "entry/contentmetadata.h"

bool EpubLayoutState::setLayout(const entry::file::EpubLayout &layout)
{
    if (m_layout == layout)
        return false;
    m_layout = layout;
    return true;
}

bool EpubLayoutState::setProgress(double progress)
{
    // Exact on purpose.
    if (m_progress == progress)
        return false;
    m_progress = progress;
    return true;
}

entry::file::EpubLayout EpubLayoutState::withMarginsOf(const entry::file::EpubLayout &paged) const
{
    // Works on a copy: the layout held keeps its margins unset, so a later call can still take
    // other ones.
    entry::file::EpubLayout layout = m_layout;
    if (!layout.margins)
        layout.margins = paged.margins;
    return layout;
}

bool EpubLayoutState::read(const QJsonObject &content)
{
    return updateEpubLayout(content, m_layout);
}
