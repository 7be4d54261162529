// The links of a laid-out page and the pages of the book they lead to.

#include "epub/epubcontext.h"

#include "epub/epubpath.h"
#include "epubfragmentdocument.h"

#include "filesystem/file-system.h"
#include "worker/textpdfwriter.h"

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

std::optional<std::pair<QString, QString>> EPubContext::linkPlace(const QString &fromPath,
                                                                  const QString &href)
{
    const QUrl url(href, QUrl::TolerantMode);
    if (!url.scheme().isEmpty() || url.isEmpty())
        return std::nullopt;
    QString target = fromPath;
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.isEmpty()) {
        const QString directory = FileSystem::directoryPath(fromPath);
        const std::optional<QString> resolved = epub::resolveBookPath(
            directory == QLatin1String(".") ? QString() : directory + QLatin1Char('/'), path);
        if (!resolved)
            return std::nullopt;
        target = *resolved;
    }
    return std::pair {target, url.hasFragment() ? url.fragment(QUrl::FullyDecoded) : QString()};
}

int EPubContext::placePage(const QString &path, const QString &anchor) const
{
    // Every item of the spine is laid out, those it marks as not linear too: the first of
    // them with the path is where the link leads.
    for (const FragmentEntry &fragment : m_fragments) {
        if (fragment.path != path)
            continue;
        if (anchor.isEmpty())
            return fragment.firstPage;
        const auto pages = m_anchorPages.constFind(path);
        if (pages != m_anchorPages.cend() && pages->contains(anchor))
            return pages->value(anchor);
        // A book shown from its index knows the pages of its contents' entries.
        for (const TocEntry &entry : m_toc) {
            const QUrl place(entry.target, QUrl::TolerantMode);
            if (place.path(QUrl::FullyDecoded) == path
                && place.fragment(QUrl::FullyDecoded) == anchor)
                return entry.page;
        }
        return fragment.firstPage;
    }
    return -1;
}

int EPubContext::linkTarget(const QString &fromPath, const QString &href) const
{
    const std::optional<std::pair<QString, QString>> place = linkPlace(fromPath, href);
    return place ? placePage(place->first, place->second) : -1;
}

std::vector<QList<EPubContext::PrintedLink>>
EPubContext::bookLinks(QTextDocument *document, const QString &path, int pageCount)
{
    // The links to parts of the book are written as links to named places of the PDF; the
    // writer leaves out the addresses Qt would make of them. The document is left as it is
    // laid out: an edit lays its paragraphs out anew, without what its load set on them.
    // Each link's lines are placed once, on the pages they fall on: a long chapter has
    // thousands of links over hundreds of pages.
    std::vector<QList<PrintedLink>> pages(std::size_t(std::max(pageCount, 0)));
    const double height = document->pageSize().height();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment part = it.fragment();
            const QTextCharFormat format = part.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            const std::optional<std::pair<QString, QString>> place
                = linkPlace(path, format.anchorHref());
            if (!place)
                continue;
            const QString key = place->first + QLatin1Char('#') + place->second;
            auto name = m_linkNames.constFind(key);
            if (name == m_linkNames.cend()) {
                name = m_linkNames.insert(key, "qz" + QByteArray::number(m_linkPlaces.size()));
                m_linkPlaces.append(*place);
            }
            const QPointF origin = layout->blockBoundingRect(block).topLeft();
            const int start = part.position() - block.position();
            for (const QRectF &rect : lineRects(block, origin, start, start + part.length(), 0)) {
                const double page = std::floor(rect.top() / height);
                if (height > 0 && page >= 0 && page < double(pages.size()))
                    pages[std::size_t(page)].append(
                        PrintedLink {rect.translated(0, -page * height), *name});
            }
        }
    }
    return pages;
}

void EPubContext::printLinks(const QList<PrintedLink> &links)
{
    for (const PrintedLink &link : links)
        m_pdfWriter->addLink(link.area, link.name);
}

QHash<QByteArray, int> EPubContext::linkDestinations() const
{
    QHash<QByteArray, int> pages;
    for (qsizetype i = 0; i < m_linkPlaces.size(); ++i) {
        const int page = placePage(m_linkPlaces.at(i).first, m_linkPlaces.at(i).second);
        if (page >= 0)
            pages.insert("qz" + QByteArray::number(i), page);
    }
    return pages;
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
