#pragma once

// Removing page resources that nothing references any more: the stale ones of a page whose
// marker says its resources may have changed, and, when the worker's thread ends, those a
// store marked deleted. Worker thread only; the caller holds the page and document locks.

#include "worker/page/resourceio.h"

#include "entryfile/entry-files.h"

#include <QString>

#include <set>

class Page;

class PageResources : public ResourceMarks
{
public:
    // The page keeps resources marked deleted, for removal when the worker ends.
    void setMarkedForDeletion(const QString &pageId, bool marked) override;
    bool hasMarked() const { return !m_marked.empty(); }

    // The resources of the page that neither its file nor its scene in memory (when loaded)
    // name are removed, and its stale marker with them once its file names all it holds.
    // False when a step failed: the marker stays for another try.
    bool cleanStale(const entry::Files &files, Page *page, const QString &pageId);
    // The resources marked deleted of every marked page, unless the document or the page
    // has changes another run has not seen.
    void deleteMarked(const entry::Files &files);

private:
    void deleteMarkedOfPage(const entry::Files &files, const QString &pageId);

    std::set<QString> m_marked;
};
