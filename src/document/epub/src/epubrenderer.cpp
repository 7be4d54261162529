/*
 * Presents an EPUB book as numbered pages, with an EPubContext doing the layout and this class
 * turning its answers into the types the document side uses. setHost stores the files and the
 * layout that initialize works from, so it comes first. initialize opens the book, takes its pages
 * from a saved index or lays them out anew, and fills in metadata, page count and read problems.
 * The methods for pages, links, search and chapters then read from that context, and give a
 * failure or an empty result while there is none.
 */
#include "epub/epubrenderer.h"

#include "epub-log.h"
#include "epub/epubcontainer.h"
#include "worker/textlayoutkind.h"

#include "filesystem/file-system.h"
#include "shared/log.h"

#include <QDebug>

#include <malloc.h>

EPubRenderer::EPubRenderer(const entry::file::EpubLayout &initialLayout,
                           const EPubContext::Options &options, QObject *parent)
    : DocumentRenderer(parent), m_initialLayout(initialLayout), m_contextOptions(options)
{ }

EPubRenderer::~EPubRenderer()
{
    const bool wasOpen = m_context != nullptr;
    // Reset here and not left to the member's own destruction, which comes after this body: the
    // trim below must find the book's memory already freed.
    m_context.reset();
    // A book's style sheets and chapters are freed in small blocks among others that live on,
    // which the C library keeps for later: handed back to the system when the book is closed.
    if (wasOpen)
        malloc_trim(0);
}

QString EPubRenderer::epubPath() const
{
    return sourcePath(QStringLiteral("epub"));
}

// The index stands beside the book under the same name: "/a/book.epub" gives "/a/book.epubindex".
// The document at the external path has its index path from files() instead.
QString EPubRenderer::indexPath() const
{
    const QString explicitPath = sourcePath(QStringLiteral("epub"));
    if (explicitPath == files().externalDocumentPath(QStringLiteral("epub")))
        return files().epubIndexPath();
    const qsizetype dot = explicitPath.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = explicitPath.lastIndexOf(QLatin1Char('/'));
    // A dot before the last slash belongs to a directory and does not start an extension.
    if (dot < 0 || dot < slash)
        return explicitPath + QStringLiteral("epubindex");
    return explicitPath.left(dot + 1) + QStringLiteral("epubindex");
}

void EPubRenderer::setHost(DocumentRendererHost *host)
{
    if (!host)
        return;
    // A host that keeps no text layout has the default one and hears of none.
    auto *layouts = dynamic_cast<TextLayoutHost *>(host);
    // The connections hold the host by a plain pointer and end with this renderer, so the host has
    // to outlive the signals sent from here.
    if (layouts) {
        connect(this, &EPubRenderer::commitEpubLayout, this,
                [layouts](const entry::file::EpubLayout &layout) {
                    layouts->commitTextLayout(layout);
                });
        connect(this, &EPubRenderer::layoutProgress, this,
                [layouts](double progress) { layouts->textLayoutProgress(progress); });
    }
    const entry::file::EpubLayout current
        = layouts ? layouts->textLayout() : entry::file::EpubLayout();
    m_layout.textScale = current.textScale;
    m_layout.lineHeight = current.lineHeight;
    m_layout.textAlignment = current.textAlignment;
    m_layout.fontName = current.fontName;
    // The host's margins win, then those given to the constructor, then 125. The result is always
    // a number, which the comparison with the index's layout in initialize relies on.
    m_layout.margins = current.margins.value_or(m_initialLayout.margins.value_or(125.0));
    setFiles(host->files());
}

// Returns false when the book can't be used. The context stays in place after a failure past its
// creation, so a second call is refused then too.
bool EPubRenderer::initialize()
{
    const QString path = epubPath();
    LOG_DEBUG(lcDocumentEpub, "Initializing epub renderer for: {}", path);
    if (m_context) {
        LOG_WARNING(lcDocumentEpub, "Trying to initialize twice!");
        return false;
    }
    if (!FileSystem::instance().isFile(path)) {
        LOG_WARNING(lcDocumentEpub, "\"{}\" does not exist...", path);
        return false;
    }
    m_context = std::make_unique<EPubContext>(m_contextOptions);
    connect(m_context.get(), &EPubContext::rebuildProgress, this, &EPubRenderer::layoutProgress);
    m_context->paginate = true;
    if (!m_context->openContainer(path)) {
        LOG_WARNING(lcDocumentEpub, "The document was not loaded");
        // The causes are tried in order and the first that fits is reported; WrongType is what
        // remains when neither the file's size nor the container explains the failure.
        if (FileSystem::instance().size(path) == 0)
            setReadProblem(ReadProblem::Empty);
        else if (m_context->container()->overMemberCount())
            setReadProblem(ReadProblem::TooManyFiles);
        else if (m_context->container()->overLimits())
            setReadProblem(ReadProblem::TooLarge);
        else if (m_context->container()->unsupportedPacking())
            setReadProblem(ReadProblem::UnsupportedPacking);
        else
            setReadProblem(ReadProblem::WrongType);
        return false;
    }
    readMetadata();
    const bool generatePdf = !pdfPath().isEmpty();
    // The PDF is opened before the layout and finished after it by setting an empty path, as its
    // pages come from the rebuild. That is why a saved index is of no use when a PDF is wanted.
    if (generatePdf && !m_context->setPdfOutput(pdfPath())) {
        LOG_WARNING(lcDocumentEpub, "Failed to open PDF device: {}", pdfPath());
        return false;
    }
    // Handed over before the index is loaded or rebuilt, so that an interruption can reach the
    // long work; the result is looked at near the end.
    m_context->abortFlag = &activeInterrupter->flag();
    bool rebuild = true;
    if (generatePdf) {
        LOG_DEBUG(lcDocumentEpub, " -> should generate PDF, must rebuild index");
    } else if (!m_context->loadIndex(indexPath())) {
        LOG_DEBUG(lcDocumentEpub, " -> failed to load index, must be recreated..");
    } else if (m_context->layout() == m_layout) {
        LOG_DEBUG(lcDocumentEpub, " -> reusing index!");
        rebuild = false;
        // The index holds pages, not the style sheets and fonts they were laid out with:
        // fragments laid out without them fall on other pages than the index says.
        m_context->loadStyleSheets();
    } else {
        LOG_DEBUG(lcDocumentEpub, " -> incompatible index..");
    }
    if (rebuild) {
        m_context->setLayout(m_layout);
        m_context->rebuildIndex();
    }
    // A PDF whose last bytes did not reach the disk is no document: the worker drops it.
    if (generatePdf && !m_context->setPdfOutput(QString())) {
        LOG_WARNING(lcDocumentEpub, "Failed to finish PDF: {}", pdfPath());
        return false;
    }
    const int pages = m_context->pageCount();
    if (pages < 0) {
        LOG_WARNING(lcDocumentEpub, "Document has negative page count after loading...");
        setReadProblem(ReadProblem::Damaged);
        return false;
    }
    (void)m_context->writeIndex(indexPath());
    // renderToImage, search and extractLinks check their page against this count.
    setPageCount(pages);
    // A book whose every chapter was refused or unreadable lays out to nothing.
    if (pages == 0)
        setReadProblem(ReadProblem::Damaged);
    const EPubContainer &container = *m_context->container();
    // One notice is kept per book, the first that applies: with both encrypted and missing
    // chapters, only the encrypted ones are reported.
    if (container.encryptedChapters() > 0)
        setLeftOut(LeftOut::EncryptedChapters);
    else if (container.missingChapters() > 0)
        setLeftOut(LeftOut::MissingChapters);
    else if (container.refusedPaths() > 0)
        setLeftOut(LeftOut::OutsideParts);
    else if (container.fixedLayout())
        setLeftOut(LeftOut::FixedLayout);
    else if (container.verticalWriting())
        setLeftOut(LeftOut::VerticalWriting);
    else
        setLeftOut(LeftOut::None);
    // An interrupted run counts as a failure, and its layout is not committed below.
    if (activeInterrupter->isInterrupted()) {
        LOG_DEBUG(lcDocumentEpub, "Aborted during init!");
        return false;
    }
    if (generatePdf) {
        // Reports the layout the PDF was made with, including the margins setHost settled on where
        // the host had none.
        entry::file::EpubLayout committed;
        committed.fontName = m_layout.fontName;
        committed.textAlignment = m_layout.textAlignment;
        committed.textScale = m_layout.textScale;
        committed.lineHeight = m_layout.lineHeight;
        committed.margins = m_layout.margins;
        Q_EMIT commitEpubLayout(committed);
    }
    return true;
}

void EPubRenderer::readMetadata()
{
    const EPubContainer *container = m_context->container();
    // The caller says whether a value is empty, as put sees only a QVariant, be it a string or the
    // list of authors. Empty values are left out, so a key that was put in has something to show.
    const auto put = [this](const QString &key, const QVariant &value, bool empty) {
        if (!empty)
            mutableMetadata().insert(key, value);
    };
    const QHash<QString, QString> &values = container->metadata();
    const QString title = values.value(QStringLiteral("title"));
    put(QStringLiteral("title"), title, title.isEmpty());
    put(QStringLiteral("authors"), container->creators(), container->creators().isEmpty());
    // Each pair holds the key used here and the book's own name for it, which differ only for the
    // date.
    for (const auto &[key, source] :
         {std::pair {"publisher", "publisher"}, std::pair {"publicationDate", "date"},
          std::pair {"language", "language"}}) {
        const QString value = values.value(QString::fromLatin1(source));
        put(QString::fromLatin1(key), value, value.isEmpty());
    }
    QString text;
    QDebug(&text) << metadata();
    LOG_DEBUG(lcDocumentEpub, "Parsed Epub metadata: {}", text);
}

RenderResult EPubRenderer::renderToImage(int page, QSize imageSize, const QPointF &offset,
                                         const QSizeF &scaledPageSize)
{
    if (!m_context) {
        LOG_WARNING(lcDocumentEpub, "Not initialized");
        return RenderResult::failure();
    }
    if (page < 0) {
        LOG_WARNING(lcDocumentEpub, "Negative page number {}", page);
        return RenderResult::failure();
    }
    if (page >= pageCount()) {
        LOG_WARNING(lcDocumentEpub, "Out of bounds page number {} {}", page, pageCount());
        return RenderResult::failure();
    }
    return RenderResult(m_context->renderPage(page, imageSize, offset, scaledPageSize));
}

// Searches one page and names the next one to search. In a book of 5 pages, page 3 gives 4, and
// page 4 gives -1, which ends the search.
DocumentRenderer::SearchResult EPubRenderer::search(int page, const QString &text)
{
    SearchResult result;
    result.nextPage = page + 1 < pageCount() ? page + 1 : -1;
    if (!m_context || page < 0 || page >= pageCount())
        return result;
    // Each entry is one match, whose several rectangles stay together in a single hit.
    for (const QList<QRectF> &rects : m_context->findOnPage(page, text)) {
        PageSearchResult hit;
        hit.page = page;
        for (const QRectF &rect : rects)
            hit.metrics.append(PageSearchResultMetrics {rect, rect.bottom()});
        result.results.append(hit);
    }
    return result;
}

std::vector<SceneLink> EPubRenderer::extractLinks(int page, ExtractPdfUrls extractUrls)
{
    std::vector<SceneLink> links;
    if (!m_context || page < 0 || page >= pageCount())
        return links;
    for (const EPubContext::PageLink &found : m_context->linksOnPage(page)) {
        SceneLink link;
        link.rect = found.rect;
        if (found.page >= 0)
            link.destinationUrl
                = QStringLiteral("%1://index=%2").arg(QStringLiteral("qzinternal")).arg(found.page);
        else if (extractUrls == ExtractPdfUrls::Yes)
            link.destinationUrl = found.address;
        if (link.isValid())
            links.push_back(link);
    }
    return links;
}

// The chapters form a flat list in the order of the table of contents, with the nesting kept in
// level.
QList<DocumentChapter> EPubRenderer::chapters()
{
    QList<DocumentChapter> chapters;
    if (!m_context)
        return chapters;
    for (const EPubContext::TocEntry &entry : m_context->tableOfContents()) {
        DocumentChapter chapter;
        chapter.name = entry.title;
        chapter.path = entry.target;
        chapter.page = entry.page;
        chapter.level = entry.level;
        chapters.append(chapter);
    }
    return chapters;
}

void EPubRenderer::print(QPainter *painter, int page)
{
    if (!m_context) {
        LOG_WARNING(lcDocumentEpub, "Trying to print without having set a document");
        return;
    }
    m_context->paintBookPage(painter, page);
}

// All pages of an open book share one size, so the page number matters only to the base class,
// which answers while there is no context.
QSizeF EPubRenderer::pageSize(int page)
{
    return m_context ? m_context->pageSize() : DocumentRenderer::pageSize(page);
}
