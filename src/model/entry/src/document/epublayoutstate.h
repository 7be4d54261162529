#pragma once

// The layout an imported EPUB is paged with, as its content file stores it, and how far the
// worker has got paging it.

#include "entry/epublayout.h"

#include <QJsonObject>

class EpubLayoutState
{
public:
    const entry::file::EpubLayout &layout() const { return m_layout; }
    // 125 without any.
    double margins() const { return m_layout.margins.value_or(125.0); }
    // Below 0 before the worker reported any.
    double progress() const { return m_progress; }

    // Whether it changed.
    bool setLayout(const entry::file::EpubLayout &layout);
    // A NaN always counts as a change.
    bool setProgress(double progress);
    // The layout held, with the margins the worker paged with when it has none of its own.
    entry::file::EpubLayout withMarginsOf(const entry::file::EpubLayout &paged) const;
    // The content file's layout keys; whether they changed the layout.
    bool read(const QJsonObject &content);

private:
    entry::file::EpubLayout m_layout;
    double m_progress = -1.0;
};
