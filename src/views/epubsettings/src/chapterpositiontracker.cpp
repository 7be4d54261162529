/*
 * Turns a page into a chapter index and a fraction of that chapter's length, then back into a page
 * once the table of contents has new page numbers. Both directions take the chapters in ascending
 * page order, and the last chapter ends at the page count.
 */
#include "epubsettings/chapterpositiontracker.h"

#include <algorithm>
#include <cmath>

namespace pefm::libs::epub {

ChapterPositionTracker::ChapterPositionTracker(QObject *parent) : QObject(parent) { }

void ChapterPositionTracker::save(int page, int pageCount, const QList<DocumentChapter> &toc)
{
    reset();
    int candidate = -1;
    int start = 0;
    int end = pageCount;
    for (qsizetype i = 0; i < toc.size(); ++i) {
        if (toc.at(i).page > page) {
            end = toc.at(i).page;
            break;
        }
        candidate = int(i);
        start = toc.at(i).page;
    }
    if (candidate < 0)
        return;
    m_chapterIndex = candidate;
    // Page 20 in a chapter from 10 to 30 gives 0.5; the max keeps a chapter of no length from
    // dividing by zero.
    m_chapterProgress = std::clamp(double(page - start) / std::max(end - start, 1), 0.0, 1.0);
}

int ChapterPositionTracker::restore(const QList<DocumentChapter> &toc, int pageCount)
{
    const int index = m_chapterIndex;
    const qreal progress = m_chapterProgress;
    // Cleared before the checks, so a restore that fails uses the place up too.
    reset();
    if (index < 0 || index >= toc.size())
        return -1;
    const int start = toc.at(index).page;
    const int end = index + 1 < toc.size() ? toc.at(index + 1).page : pageCount;
    const int position = int(std::round(start + progress * std::max(end - start, 1)));
    return std::clamp(position, 0, std::max(pageCount - 1, 0));
}

void ChapterPositionTracker::reset()
{
    m_chapterIndex = -1;
    m_chapterProgress = 0.0;
}

} // namespace pefm::libs::epub
