#include "worker/pdfrenderer.h"

#include "mupdf/pagerun-scope.h"
#include "mupdf/pdfinternal.h"
#include "pdfbase/image-buffer-pool.h"
#include "pdfiumwrapper/pdfiumwrapper.h"
#include "worker-log.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"
#include "shared/log.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QPainter>
#include <QStringList>

#include <algorithm>

namespace {

PdfInternal::FilterType filterType(const std::optional<QString> &filter)
{
    if (!filter || filter->isEmpty() || *filter == QLatin1String("off"))
        return PdfInternal::Off;
    if (*filter == QLatin1String("fullpage"))
        return PdfInternal::FullPage;
    return PdfInternal::Auto;
}

// Words of the renderer's own on the page, centred in area and wrapped, at a size that
// follows the page's.
void drawNote(QPainter &painter, const QRectF &area, const QSizeF &scaledPageSize,
              const QString &text)
{
    QFont font = painter.font();
    font.setPixelSize(std::max(8, qRound(scaledPageSize.width() / 22)));
    painter.setFont(font);
    painter.setPen(QColor(90, 90, 90));
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text);
}

// What stands for a page whose content runs past the bound of one run: white, with a line
// saying so, wherever the tile lies on the page. The line stands a quarter down the page, not
// in its middle: the editor opens a page at its top, as wide as the view, and shows less than
// the upper half of a tall one.
QImage tooComplexPicture(QSize imageSize, const QPointF &offset, const QSizeF &scaledPageSize)
{
    QImage image(imageSize, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    const QSizeF upperHalf(scaledPageSize.width(), scaledPageSize.height() / 2);
    drawNote(painter, QRectF(-offset, upperHalf), scaledPageSize,
             QCoreApplication::translate("PdfRenderer", "This page is too complex to show"));
    return image;
}

// Where the page's drawing left a picture out for its size, the part of the page it covers
// says so, in a pale box over what lies there; each tile draws its part of the same box.
void markLeftOutPictures(QImage &image, const QList<QRectF> &areas, const QPointF &offset,
                         const QSizeF &scaledPageSize)
{
    if (areas.isEmpty())
        return;
    const QRectF page(-offset, scaledPageSize);
    QPainter painter(&image);
    for (const QRectF &area : areas) {
        const QRectF shown = area.normalized().intersected(page);
        if (shown.isEmpty())
            continue;
        painter.setClipRect(shown);
        painter.fillRect(shown, QColor(234, 234, 234, 235));
        painter.setPen(QColor(170, 170, 170));
        painter.drawRect(shown.adjusted(0.5, 0.5, -0.5, -0.5));
        drawNote(painter, shown, scaledPageSize,
                 QCoreApplication::translate("PdfRenderer", "This picture is too large to show"));
    }
}

QString describe(const QVariantMap &map)
{
    QString text;
    QDebug(&text) << map;
    return text;
}

// Hits ordered as they are read: by the baseline of their first rectangle, then by its x.
bool readsBefore(const PageSearchResult &a, const PageSearchResult &b)
{
    const PageSearchResultMetrics &first = a.metrics.constFirst();
    const PageSearchResultMetrics &second = b.metrics.constFirst();
    if (first.baseline != second.baseline)
        return first.baseline < second.baseline;
    return first.boundingRect.x() < second.boundingRect.x();
}

// Why a file gave no page: the person who imports it is told whether it is no PDF at all or a
// damaged one. Readers take the header anywhere in the first kilobyte, after the junk some
// writers put before it, and so does this.
DocumentRenderer::ReadProblem pdfReadProblem(const QString &path)
{
    using Problem = DocumentRenderer::ReadProblem;
    FileSystem &fs = FileSystem::instance();
    if (fs.size(path) == 0)
        return Problem::Empty;
    const std::unique_ptr<File> file = fs.openFile(path);
    QByteArray head(1024, '\0');
    const qint64 read = file && file->open(File::Read) ? file->read(head.data(), head.size()) : -1;
    if (read <= 0)
        return Problem::Damaged;
    head.truncate(read);
    return head.contains("%PDF-") ? Problem::Damaged : Problem::WrongType;
}

} // namespace

PdfRenderer::PdfRenderer(QObject *parent) : DocumentRenderer(parent) { }

PdfRenderer::~PdfRenderer()
{
    PdfiumWrapper::instance().clearCachedDocument(pdfSourcePath());
}

void PdfRenderer::setHost(DocumentRendererHost *host)
{
    if (host)
        setPassword(host->password());
}

bool PdfRenderer::initialize()
{
    const QString path = pdfSourcePath();
    // A quit or an import's deadline stops the walks of a large page tree; what they read
    // then is short and is not kept.
    const pdfengine::PageRunInterruptScope scope(activeInterrupter ? &activeInterrupter->flag()
                                                                   : nullptr);
    const PdfiumWrapper::WithDocumentResult result = PdfiumWrapper::instance().withDocument(
        path, password(), [&](PdfInternal::DocumentHandle document) {
            const PdfInternal::Metadata read = PdfInternal::readMetadata(document);
            if (pdfengine::pageRunInterrupted())
                return;
            // Emitted under the wrapper's mutex: a receiver called directly must not ask
            // for PDF work.
            setPageCount(read.pageCount);
            QVariantMap &metadata = mutableMetadata();
            if (!read.title.isEmpty())
                metadata.insert(QStringLiteral("title"), read.title);
            if (!read.author.isEmpty())
                metadata.insert(QStringLiteral("authors"), QStringList {read.author});
            LOG_DEBUG(lcDocumentPdf, "PDF {} initialized with {} pages, metadata: {}", path,
                      pageCount(), describe(metadata));
        });
    if (pdfengine::pageRunInterrupted())
        return false;
    switch (result) {
    case PdfiumWrapper::WithDocumentResult::Ok:
        // A file cut short opens repaired without its page tree; what is shown of it then is
        // an empty view, so the caller is told why it holds nothing.
        if (pageCount() <= 0)
            setReadProblem(pdfReadProblem(path));
        return true;
    case PdfiumWrapper::WithDocumentResult::PasswordFailure:
        Q_EMIT invalidPassword();
        return false;
    case PdfiumWrapper::WithDocumentResult::TooComplexFailure:
        setReadProblem(ReadProblem::TooComplex);
        return false;
    default:
        setReadProblem(pdfReadProblem(path));
        return false;
    }
}

DocumentOrientation PdfRenderer::orientation()
{
    const pdfengine::PageRunInterruptScope scope(activeInterrupter ? &activeInterrupter->flag()
                                                                   : nullptr);
    const PdfInternal::Orientation found = PdfiumWrapper::instance().withDocument(
        pdfSourcePath(), password(), [](PdfInternal::DocumentHandle document) {
            return PdfInternal::findOrientation(document);
        });
    switch (found) {
    case PdfInternal::Portrait:
        return DocumentOrientation::Portrait;
    case PdfInternal::Landscape:
        return DocumentOrientation::Landscape;
    default:
        return DocumentOrientation::Mixed;
    }
}

RenderResult PdfRenderer::renderToImage(int page, QSize imageSize, const QPointF &offset,
                                        const QSizeF &scaledPageSize)
{
    LOG_DEBUG(lcDocumentPdf, "renderToImage({})", page);
    QElapsedTimer clock;
    clock.start();
    const PdfInternal::FilterType filter = filterType(backgroundFilter);
    // Read by the engine while it draws: an interrupted worker stops within one image.
    const std::atomic<bool> *interrupt = activeInterrupter ? &activeInterrupter->flag() : nullptr;
    // Such a page would take the whole bound again for every tile.
    if (isTooComplex(page))
        return RenderResult(tooComplexPicture(imageSize, offset, scaledPageSize));
    const pdfengine::PageRunInterruptScope scope(interrupt);
    return PdfiumWrapper::instance().withPage(
        pdfSourcePath(), password(), page,
        [&](PdfInternal::DocumentHandle, PdfInternal::PageHandle handle) -> RenderResult {
            if (!handle)
                return RenderResult::failure();
            // Sizes a damaged file or a runaway zoom could make huge are refused before the
            // image is allocated.
            QImage image;
            if (PdfInternal::renderSizeAllowed(imageSize, scaledPageSize, offset))
                image = ImageBufferPool::renders().image(imageSize, QImage::Format_RGB32);
            QList<QRectF> leftOut;
            const int status = image.isNull()
                ? 4
                : PdfInternal::render(image, handle, scaledPageSize, offset, filter, interrupt,
                                      &leftOut);
            if (status == 6) {
                LOG_WARNING(lcDocumentPdf, "page {} is too complex to show ({} ms)", page,
                            clock.elapsed());
                markTooComplex(page);
                return RenderResult(tooComplexPicture(imageSize, offset, scaledPageSize));
            }
            if (status != 0) {
                LOG_WARNING(lcDocumentPdf, "in process PDF render failed after {} ms",
                            clock.elapsed());
                return RenderResult::failure();
            }
            markLeftOutPictures(image, leftOut, offset, scaledPageSize);
            LOG_DEBUG(lcDocumentPdf, "in process PDF rendered in {} ms", clock.elapsed());
            return RenderResult(std::move(image));
        });
}

QSizeF PdfRenderer::pageSize(int page)
{
    if (page < 0 || page >= pageCount())
        return QSizeF();
    if (m_pageSizeCache.size() < static_cast<std::size_t>(pageCount()))
        m_pageSizeCache.resize(static_cast<std::size_t>(pageCount()));
    std::optional<QSizeF> &cached = m_pageSizeCache[static_cast<std::size_t>(page)];
    if (!cached) {
        cached = PdfiumWrapper::instance().withPage(
            pdfSourcePath(), password(), page,
            [](PdfInternal::DocumentHandle document, PdfInternal::PageHandle handle) {
                return PdfInternal::pageSize(document, handle);
            });
    }
    return *cached;
}

DocumentRenderer::SearchResult PdfRenderer::search(int page, const QString &text)
{
    SearchResult result;
    QList<PageSearchResultMetrics> current;
    current.reserve(2);
    const auto finishHit = [&] {
        if (current.isEmpty())
            return;
        result.results.append(PageSearchResult {page, current, PageSearchResult::TextLayerKind});
        current.clear();
    };
    result.nextPage = page + 1 < pageCount() ? page + 1 : -1;
    if (isTooComplex(page))
        return result;
    const pdfengine::PageRunInterruptScope scope(activeInterrupter ? &activeInterrupter->flag()
                                                                   : nullptr);
    PdfiumWrapper::instance().withPage(
        pdfSourcePath(), password(), page,
        [&](PdfInternal::DocumentHandle document, PdfInternal::PageHandle handle) {
            PdfInternal::search(document, handle, text,
                                [&](QRectF rect, double baseline, bool startsMatch) {
                                    if (startsMatch)
                                        finishHit();
                                    current.append(PageSearchResultMetrics {rect, baseline});
                                });
        });
    finishHit();
    if (pdfengine::lastPageRunExceeded())
        markTooComplex(page);
    std::sort(result.results.begin(), result.results.end(), readsBefore);
    return result;
}

QList<Glyph> PdfRenderer::extractTextGlyphs(int page)
{
    QList<Glyph> glyphs;
    if (page < 0 || page >= pageCount()) {
        LOG_WARNING(lcDocumentPdf, "Invalid page index {} of {}", page, pageCount());
        return glyphs;
    }
    if (memoryCheck && !memoryCheck()) {
        LOG_WARNING(lcDocumentPdf, "Not enough memory, refusing to create glyphs");
        return glyphs;
    }
    if (isTooComplex(page))
        return glyphs;
    const pdfengine::PageRunInterruptScope scope(activeInterrupter ? &activeInterrupter->flag()
                                                                   : nullptr);
    PdfiumWrapper::instance().withPage(
        pdfSourcePath(), password(), page,
        [&](PdfInternal::DocumentHandle document, PdfInternal::PageHandle handle) {
            PdfInternal::extractTextGlyphs(
                document, handle, [&](int count) { glyphs.reserve(std::max(count, 0)); },
                [&](QPointF origin, QRectF box, QChar character) {
                    glyphs.append(Glyph {origin, box, character});
                });
        });
    if (pdfengine::lastPageRunExceeded())
        markTooComplex(page);
    return glyphs;
}

QList<QRectF> PdfRenderer::extractPictureBoxes(int page)
{
    QList<QRectF> boxes;
    if (page < 0 || page >= pageCount() || isTooComplex(page))
        return boxes;
    const pdfengine::PageRunInterruptScope scope(activeInterrupter ? &activeInterrupter->flag()
                                                                   : nullptr);
    PdfiumWrapper::instance().withPage(
        pdfSourcePath(), password(), page,
        [&](PdfInternal::DocumentHandle, PdfInternal::PageHandle handle) {
            PdfInternal::extractPictureBoxes(handle, [&](const QRectF &box) { boxes.append(box); });
        });
    if (pdfengine::lastPageRunExceeded())
        markTooComplex(page);
    return boxes;
}

std::vector<SceneLink> PdfRenderer::extractLinks(int page, ExtractPdfUrls extractUrls)
{
    std::vector<SceneLink> links;
    const PdfInternal::ExtractPdfUrls mode
        = extractUrls == ExtractPdfUrls::Yes ? PdfInternal::Yes : PdfInternal::No;
    PdfiumWrapper::instance().withPage(
        pdfSourcePath(), password(), page,
        [&](PdfInternal::DocumentHandle document, PdfInternal::PageHandle handle) {
            PdfInternal::extractTextLinks(
                document, handle, mode,
                [&](const QRectF &rect, int pageIndex, const std::vector<char> &uri) {
                    SceneLink link;
                    link.rect = rect;
                    if (pageIndex < 0) {
                        // The address without its terminating NUL.
                        if (uri.size() >= 2)
                            link.destinationUrl = QString::fromUtf8(
                                uri.data(), static_cast<qsizetype>(uri.size() - 1));
                    } else {
                        link.destinationUrl = QStringLiteral("%1://index=%2")
                                                  .arg(QStringLiteral("qzinternal"))
                                                  .arg(pageIndex);
                    }
                    links.push_back(link);
                });
        });
    return links;
}

QList<DocumentChapter> PdfRenderer::chapters()
{
    QList<DocumentChapter> chapters;
    PdfiumWrapper::instance().withDocument(
        pdfSourcePath(), password(), [&](PdfInternal::DocumentHandle document) {
            PdfInternal::getChapters(
                document, [&](const char16_t *title, std::size_t length, int page, int level) {
                    chapters.append(DocumentChapter {QString(reinterpret_cast<const QChar *>(title),
                                                             static_cast<qsizetype>(length)),
                                                     QString(), page, level});
                });
        });
    return chapters;
}

void PdfRenderer::print(QPainter *, int) { }

bool PdfRenderer::isTooComplex(int page) const
{
    std::lock_guard lock(m_tooComplexMutex);
    return m_tooComplex.contains(page);
}

void PdfRenderer::markTooComplex(int page)
{
    std::lock_guard lock(m_tooComplexMutex);
    m_tooComplex.insert(page);
}
