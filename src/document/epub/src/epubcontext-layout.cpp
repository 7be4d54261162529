// Laying the book out fragment by fragment into pages, the table of contents resolved to
// pages, and the drawing of pages for the screen and the printer.

#include "epub/epubcontext.h"

#include "epub-log.h"
#include "epub/epubcontainer.h"
#include "epubfragmentdocument.h"

#include "shared/log.h"
#include "worker/textpdfwriter.h"

#include "epubpictures.h"
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QElapsedTimer>

#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

// One pass over the spine does all the work: each item is loaded, laid out, matched with its
// contents entries, noted and, if a PDF is being written, printed before its document is dropped.
// The running totals place each fragment right behind the one before it, which is the order
// loadIndex() checks for.
void EPubContext::rebuildIndex()
{
    m_fragments.clear();
    m_toc.clear();
    m_anchorPages.clear();
    loadStyleSheets();
    const QStringList spine = m_container->spine();
    const qsizetype n = spine.size();
    const EPubContainer::TableOfContentsMap toc = m_container->takeTableOfContents();
    std::unique_ptr<QPainter> painter;
    if (m_pdfWriter)
        painter = std::make_unique<QPainter>(m_pdfWriter.get());
    int firstBlock = 0;
    int firstPage = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // With four items the signal carries 0, 0.25, 0.5 and 0.75; 1 is not sent from here. An
        // abort ends the loop between two items and keeps the fragments gathered so far.
        Q_EMIT rebuildProgress(double(i) / double(n));
        if (aborted())
            break;
        const EPubContainer::Item item
            = m_container->items().value(m_container->shownItemId(spine.at(i)));
        const QString path = item.path;
        std::unique_ptr<EPubFragmentDocument> document = createFragment(path);
        connect(document.get(), &EPubFragmentDocument::loadedResource, this,
                &EPubContext::loadedResource);
        const std::shared_ptr<QIODevice> file = openFragmentFile(path, item.mediaType);
        // A skipped item gets no entry and leaves both totals alone, so the numbering has no gap.
        // An index into m_fragments can therefore differ from the item's place in the spine.
        if (!file) {
            LOG_WARNING(lcEpubContext, "Missing file {} referenced in TOC", path);
            continue;
        }
        if (!document->load(file.get()))
            continue;
        const int blockCount = document->blockCount();
        // Without pagination a fragment holds no pages, so fragmentForPage() finds none for any
        // page.
        const int pageCount = paginate ? document->contentPageCount() : 0;
        // Read once for all the entries: a book of one long chapter has an entry for each of
        // its parts, and a pass over the chapter for each took as long as laying it out.
        std::optional<QHash<QString, int>> anchors;
        // Entries are gathered in spine order, and within a chapter in the order of the contents.
        // One whose path matches no chapter laid out here is left out.
        for (const EPubContainer::TocEntry &entry : toc) {
            const QUrl url(entry.target, QUrl::TolerantMode);
            if (url.path(QUrl::FullyDecoded) != path)
                continue;
            int page = firstPage;
            if (url.hasFragment()) {
                if (!anchors)
                    anchors = anchorPositions(document.get());
                const int position = anchors->value(url.fragment(QUrl::PrettyDecoded), -1);
                if (position >= 0) {
                    // The paragraph's top decides the page. With pages 1000 high, a top of 2500 in
                    // a fragment that starts at page 10 gives 10 + floor(2.5) = 12. An anchor late
                    // in a paragraph that runs over a page break gets the page where the paragraph
                    // begins.
                    const QRectF rect = document->documentLayout()->blockBoundingRect(
                        document->findBlock(position));
                    page = firstPage + int(std::floor(rect.top() / document->pageSize().height()));
                } else if (!m_toc.isEmpty()) {
                    // An anchor the chapter lacks shares the page of the entry noted before it;
                    // with no entry yet, the chapter's first page stands.
                    page = m_toc.constLast().page;
                }
            }
            m_toc.append(TocEntry {entry.title, entry.target, page, entry.level});
        }
        const FragmentEntry fragment {path, firstBlock, blockCount, firstPage, pageCount};
        m_fragments.append(fragment);
        if (paginate)
            noteAnchorPages(path, document.get(), firstPage);
        if (painter) {
            // Holds one list for each page of the fragment, so the fragment's own page number
            // indexes it below.
            const std::vector<QList<PrintedLink>> links
                = bookLinks(document.get(), path, pageCount);
            // Every page but the book's first begins a page of its own: the writer starts with
            // one, and a newPage() after the last would leave an empty page at the end.
            for (int p = 0; p < pageCount; ++p) {
                // The count runs on across fragments and is reset by setPdfOutput(), so the first
                // page of a later chapter also starts a new PDF page.
                if (m_printedPages > 0)
                    m_pdfWriter->newPage();
                printPage(painter.get(), p, fragment, document.get());
                printLinks(links.at(std::size_t(p)));
                ++m_printedPages;
            }
        }
        // Fragments of 3 and 5 pages start at pages 0 and 3, and the next one at 8.
        firstBlock += blockCount;
        firstPage += pageCount;
    }
    // The printed links' places are known once every fragment is laid out; the writer ends
    // the document with the painter.
    if (painter)
        m_pdfWriter->setDestinations(linkDestinations());
    // The painter must be gone before finishPdf() deletes the writer it paints on.
    painter.reset();
}

// Both rebuildIndex() and loadFragment() read through here, so a chapter shown later is built from
// the same markup as the one whose pages were counted.
std::shared_ptr<QIODevice> EPubContext::openFragmentFile(const QString &path,
                                                         const QByteArray &mediaType)
{
    // A picture that the spine lists itself (the pages of a comic) is a page that holds it,
    // as large as the page's text area allows. A drawing is read as the markup it is.
    if (mediaType == "image/svg+xml" || !epub::isReadablePictureType(mediaType))
        return m_container->getFile(path);
    // Just the last part of the path is kept, as the source is relative to the item's own
    // directory: "images/p 01.jpg" becomes "p%2001.jpg". The encoding also keeps quotes and
    // ampersands in a name from breaking the markup.
    const QString name = path.section(QLatin1Char('/'), -1);
    QByteArray page = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html "
                      "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title/></head><body>"
                      "<div align=\"center\"><img style=\"width: 100%\" alt=\"\" src=\"";
    page += QUrl::toPercentEncoding(name);
    page += "\"/></div></body></html>\n";
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(page);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// Fragments follow one another without gaps, so the end of the last one is the total.
int EPubContext::pageCount() const
{
    if (m_fragments.isEmpty())
        return 0;
    const FragmentEntry &last = m_fragments.constLast();
    return last.firstPage + last.pageCount;
}

// Builds the whole map for a single name, so a caller with many names should call
// anchorPositions() once instead. Gives -1 for an unknown name.
int EPubContext::findAnchorPosition(QTextDocument *document, const QString &anchor)
{
    return anchorPositions(document).value(anchor, -1);
}

QHash<QString, int> EPubContext::anchorPositions(QTextDocument *document)
{
    // A name given twice leads to its first place.
    QHash<QString, int> positions;
    const auto note = [&positions](const QTextCharFormat &format, int position) {
        if (!format.isAnchor())
            return;
        for (const QString &name : format.anchorNames()) {
            if (!positions.contains(name))
                positions.insert(name, position);
        }
    };
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // The block's own format is read before its fragments: an empty paragraph has no
        // fragments, and its anchor would be missed otherwise.
        note(block.charFormat(), block.position());
        for (auto it = block.begin(); !it.atEnd(); ++it)
            note(it.fragment().charFormat(), it.fragment().position());
    }
    return positions;
}

// Keeps one laid-out chapter at a time, and asking for the same one again costs nothing. An
// invalid index leaves the chapter loaded before in place.
void EPubContext::loadFragment(int index)
{
    if (index < 0 || index >= m_fragments.size()) {
        LOG_WARNING(lcEpubContext, "loadFragment: invalid index={} specified, {} available", index,
                    m_fragments.size());
        return;
    }
    if (m_loadedFragment.index == index)
        return;
    if (m_loadedFragment.index >= 0)
        unloadFragment();
    QElapsedTimer timer;
    timer.start();
    const FragmentEntry entry = m_fragments.at(index);
    m_loadedFragment.index = index;
    m_loadedFragment.document = createFragment(entry.path);
    QByteArray mediaType;
    // A fragment entry stores no media type, yet openFragmentFile() needs it to tell a picture
    // from a chapter.
    for (const EPubContainer::Item &item : m_container->items()) {
        if (item.path == entry.path)
            mediaType = item.mediaType;
    }
    const std::shared_ptr<QIODevice> file = openFragmentFile(entry.path, mediaType);
    (void)m_loadedFragment.document->load(file.get());
    m_loadedFragment.entry = entry;
    LOG_DEBUG(lcEpubContext, "loaded fragment '{}' in {:.3f}ms", entry.path,
              timer.nsecsElapsed() / 1e6);
}

void EPubContext::unloadFragment()
{
    if (!m_loadedFragment.document)
        return;
    QElapsedTimer timer;
    timer.start();
    // Copied first, because the reset below clears the entry that holds it.
    const QString path = m_loadedFragment.entry.path;
    m_loadedFragment = {};
    LOG_DEBUG(lcEpubContext, "unloaded fragment '{}' in {:.3f}ms", path,
              timer.nsecsElapsed() / 1e6);
}

// Here the page counts from the start of the fragment; renderPage() converts from book pages. A
// null image is returned when there is nothing to draw.
QImage EPubContext::render(int fragment, int page, QSize imageSize, const QPointF &offset,
                           const QSizeF &scaledPageSize)
{
    if (m_fragments.isEmpty())
        return {};
    if (fragment < 0 || fragment >= m_fragments.size()) {
        LOG_WARNING(lcEpubContext, "Invalid fragment index={}, range is 0-{}", fragment,
                    m_fragments.size() - 1);
        return {};
    }
    QElapsedTimer timer;
    timer.start();
    loadFragment(fragment);
    if (!m_loadedFragment.document)
        return {};
    QImage image = renderFragmentPage(m_loadedFragment.document.get(), page, imageSize, offset,
                                      scaledPageSize);
    LOG_DEBUG(lcEpubContext, "Rendered page in {:.3f}ms", timer.nsecsElapsed() / 1e6);
    return image;
}

// The end is exclusive: a fragment with first page 3 and 5 pages holds 3 to 7. One without pages
// never matches.
int EPubContext::fragmentForPage(int page) const
{
    for (qsizetype i = 0; i < m_fragments.size(); ++i) {
        const FragmentEntry &entry = m_fragments.at(i);
        if (entry.firstPage <= page && page < entry.firstPage + entry.pageCount)
            return int(i);
    }
    return -1;
}

QImage EPubContext::renderPage(int page, QSize imageSize, const QPointF &offset,
                               const QSizeF &scaledPageSize)
{
    const int fragment = fragmentForPage(page);
    if (fragment < 0) {
        LOG_WARNING(lcEpubContext, "Invalid page={}", page);
        return {};
    }
    return render(fragment, page - m_fragments.at(fragment).firstPage, imageSize, offset,
                  scaledPageSize);
}

void EPubContext::printPage(QPainter *painter, int page, const FragmentEntry &entry,
                            QTextDocument *document)
{
    if (!document) {
        LOG_WARNING(lcEpubContext, "Failed to load fragment while loading, {}", entry.path);
        return;
    }
    LOG_DEBUG(lcEpubContext, " - printing page {} in {}", page + entry.firstPage, entry.path);
    const QSizeF size = document->pageSize();
    // The fragment is laid out as one tall strip. Page 2 at a height of 1000 is the band from y =
    // 2000, which the translation by -2000 moves to the top of the output page.
    const QRect rect(0, int(size.height() * page), int(size.width()), int(size.height()));
    // Restored after drawing, or the shifts of successive pages would add up.
    painter->save();
    painter->translate(0, -rect.y());
    drawFragment(document, painter, rect);
    painter->restore();
}

void EPubContext::paintBookPage(QPainter *painter, int page)
{
    // The page of the book, from the one fragment that holds it: drawing the same
    // fragment-relative page of every fragment would lay them over one another.
    const int fragment = fragmentForPage(page);
    if (fragment < 0 || aborted())
        return;
    loadFragment(fragment);
    printPage(painter, page - m_fragments.at(fragment).firstPage, m_loadedFragment.entry,
              m_loadedFragment.document.get());
}

// Searches the whole fragment, then keeps the hits that begin on the page. Each hit is a list with
// one rectangle per line it covers, measured from the top of the page.
QList<QList<QRectF>> EPubContext::findOnPage(int page, const QString &text)
{
    QList<QList<QRectF>> hits;
    const int fragment = fragmentForPage(page);
    if (fragment < 0 || text.isEmpty())
        return hits;
    loadFragment(fragment);
    EPubFragmentDocument *document = m_loadedFragment.document.get();
    if (!document)
        return hits;
    const double height = document->pageSize().height();
    // For book page 5 in a fragment starting at page 3, with a height of 1000, this is 2000: a
    // line at 2300 lands at 300, one at 1900 at -100 and is dropped at the end.
    const double top = (page - m_fragments.at(fragment).firstPage) * height;
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    // By where in the fragment each hit stands: the words of its text and of its drawings.
    std::vector<std::pair<int, QList<QRectF>>> found;
    for (QTextCursor hit = document->find(text); !hit.isNull(); hit = document->find(text, hit)) {
        const QTextBlock block = document->findBlock(hit.selectionStart());
        const QList<QRectF> rects = lineRects(block, layout->blockBoundingRect(block).topLeft(),
                                              hit.selectionStart() - block.position(),
                                              hit.selectionEnd() - block.position(), top);
        found.emplace_back(hit.selectionStart(), rects);
    }
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            const QUrl name(format.toImageFormat().name());
            if (!format.isImageFormat() || name.scheme() != QLatin1String("svgcache"))
                continue;
            // A picture stands on its line's baseline.
            const QTextImageFormat image = format.toImageFormat();
            const int at = it.fragment().position() - block.position();
            const QTextLine line = block.layout()->lineForTextPosition(at);
            if (!line.isValid())
                continue;
            const QPointF origin = layout->blockBoundingRect(block).topLeft();
            // The picture's bottom is put on the baseline: with the line at 100, an ascent of 80
            // and a picture 60 high, it spans 120 to 180, before the page's top is taken off.
            const QRectF drawn(origin.x() + line.cursorToX(at),
                               origin.y() + line.y() + line.ascent() - image.height() - top,
                               image.width(), image.height());
            for (const QRectF &rect :
                 document->findInSvg(name.path(QUrl::FullyDecoded), drawn, text))
                found.emplace_back(it.fragment().position(), QList<QRectF> {rect});
        }
    }
    // Text and drawings were searched separately, so this merges them into reading order. Hits in
    // one drawing share a position, and the stable sort keeps them in the order they were found.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[position, rects] : found) {
        // The first line decides, so a hit that wraps onto the next page is reported once, on the
        // page where it starts.
        if (!rects.isEmpty() && rects.constFirst().top() >= 0 && rects.constFirst().top() < height)
            hits.append(rects);
    }
    return hits;
}
