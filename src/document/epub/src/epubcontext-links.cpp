// The links of a laid-out page and the pages of the book they lead to.

#include "epub/epubcontext.h"

#include "epub/epubpath.h"
#include "epubfragmentdocument.h"

#include "filesystem/file-system.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

QList<QRectF> lineRects(const QTextBlock &block, QPointF origin, int start, int end, double top)
{
    QList<QRectF> rects;
    const QTextLayout *lines = block.layout();
    for (int i = 0; lines && i < lines->lineCount(); ++i) {
        const QTextLine line = lines->lineAt(i);
        const int from = std::max(start, line.textStart());
        const int to = std::min(end, line.textStart() + line.textLength());
        if (from >= to)
            continue;
        const double left = line.cursorToX(from);
        const double right = line.cursorToX(to);
        rects.append(QRectF(origin.x() + std::min(left, right), origin.y() + line.y() - top,
                            std::abs(right - left), line.height()));
    }
    return rects;
}

QHash<QString, int> EPubContext::anchorPages(QTextDocument *document, int firstPage)
{
    QHash<QString, int> pages;
    const double height = document->pageSize().height();
    const QHash<QString, int> positions = anchorPositions(document);
    for (auto it = positions.cbegin(); it != positions.cend(); ++it) {
        const QRectF rect
            = document->documentLayout()->blockBoundingRect(document->findBlock(it.value()));
        pages.insert(it.key(), firstPage + (height > 0 ? int(std::floor(rect.top() / height)) : 0));
    }
    return pages;
}

void EPubContext::noteAnchorPages(const QString &path, QTextDocument *document, int firstPage)
{
    // A chapter the spine lists twice is led to where it is first shown.
    if (!m_anchorPages.contains(path))
        m_anchorPages.insert(path, anchorPages(document, firstPage));
}

int EPubContext::linkTarget(const QString &fromPath, const QString &href) const
{
    const QUrl url(href, QUrl::TolerantMode);
    if (!url.scheme().isEmpty() || url.isEmpty())
        return -1;
    QString target = fromPath;
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.isEmpty()) {
        const QString directory = FileSystem::directoryPath(fromPath);
        const std::optional<QString> resolved = epub::resolveBookPath(
            directory == QLatin1String(".") ? QString() : directory + QLatin1Char('/'), path);
        if (!resolved)
            return -1;
        target = *resolved;
    }
    // Every item of the spine is laid out, those it marks as not linear too: the first of
    // them with the path is where the link leads.
    for (const FragmentEntry &fragment : m_fragments) {
        if (fragment.path != target)
            continue;
        if (!url.hasFragment())
            return fragment.firstPage;
        const QString anchor = url.fragment(QUrl::FullyDecoded);
        const auto pages = m_anchorPages.constFind(target);
        if (pages != m_anchorPages.cend() && pages->contains(anchor))
            return pages->value(anchor);
        // A book shown from its index knows the pages of its contents' entries.
        for (const TocEntry &entry : m_toc) {
            const QUrl place(entry.target, QUrl::TolerantMode);
            if (place.path(QUrl::FullyDecoded) == target
                && place.fragment(QUrl::FullyDecoded) == anchor)
                return entry.page;
        }
        return fragment.firstPage;
    }
    return -1;
}

QList<EPubContext::PageLink> EPubContext::linksOnPage(int page)
{
    QList<PageLink> links;
    const int fragment = fragmentForPage(page);
    if (fragment < 0)
        return links;
    loadFragment(fragment);
    EPubFragmentDocument *document = m_loadedFragment.document.get();
    if (!document)
        return links;
    const FragmentEntry &entry = m_fragments.at(fragment);
    // The chapter shown is known whole: its own links (notes, say) lead to their places even
    // when the book was not laid out in this session.
    noteAnchorPages(entry.path, document, entry.firstPage);
    const double height = document->pageSize().height();
    const double top = (page - entry.firstPage) * height;
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QRectF bounds = layout->blockBoundingRect(block);
        if (bounds.bottom() < top || bounds.top() >= top + height)
            continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment part = it.fragment();
            const QTextCharFormat format = part.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            const QString href = format.anchorHref();
            const int target = linkTarget(entry.path, href);
            const QUrl url(href, QUrl::TolerantMode);
            const int start = part.position() - block.position();
            for (const QRectF &rect :
                 lineRects(block, bounds.topLeft(), start, start + part.length(), top)) {
                if (rect.top() >= 0 && rect.top() < height)
                    links.append(
                        PageLink {rect, target, url.scheme().isEmpty() ? QString() : href});
            }
        }
    }
    return links;
}
