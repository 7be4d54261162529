// Opens arbitrary bytes as a PDF through the program's PDF wrapper, the way a document worker
// does, and when they open: reads the metadata, orientation and outline, renders the first
// page small with each background filter, and reads its text, a search and its links. Every
// step ends with a result, never a crash; the engine's memory stays within the wrapper's
// limits whatever the file claims.

#include "mupdf/pagerun-budget.h"
#include "mupdf/pdfinternal.h"
#include "pdfiumwrapper/pdfiumwrapper.h"

#include "filesystem/file-system.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The first page fitted into 200 x 280 pixels, as a thumbnail would be.
void renderSmall(PdfInternal::DocumentHandle document, PdfInternal::PageHandle page)
{
    const QSizeF size = PdfInternal::pageSize(document, page);
    if (!(size.width() > 0 && size.height() > 0))
        return;
    const QSizeF scaled = size.scaled(200, 280, Qt::KeepAspectRatio);
    const QSize imageSize(std::max(1, int(scaled.width())), std::max(1, int(scaled.height())));
    for (const PdfInternal::FilterType filter :
         {PdfInternal::Off, PdfInternal::Auto, PdfInternal::FullPage}) {
        QImage image(imageSize, QImage::Format_RGB32);
        const int status = PdfInternal::render(image, page, scaled, QPointF(), filter);
        check(status == 0 || status == 4 || status == 5 || status == 6);
    }
}

void readPage(PdfInternal::DocumentHandle document, PdfInternal::PageHandle page)
{
    renderSmall(document, page);
    int reserved = -1;
    int glyphs = 0;
    PdfInternal::extractTextGlyphs(
        document, page, [&](int count) { reserved = count; },
        [&](QPointF, QRectF, QChar) { ++glyphs; });
    check(reserved == -1 || glyphs == reserved);
    PdfInternal::search(document, page, QStringLiteral("e a"), [](QRectF, double, bool) {});
    PdfInternal::extractPictureBoxes(page, [](QRectF box) {
        check(std::isfinite(box.left()) && std::isfinite(box.top()) && std::isfinite(box.width())
              && std::isfinite(box.height()) && !box.isEmpty());
    });
    PdfInternal::extractTextLinks(document, page, PdfInternal::Yes,
                                  [](const QRectF &, int, const std::vector<char> &uri) {
                                      check(uri.empty() || uri.back() == 0);
                                  });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Every damaged file is warned about; thousands of inputs would drown the output.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    // A page that runs past these is refused as it is in the program, only sooner: the
    // program's limits would give one input most of the time an input may take.
    pdfengine::setPageRunLimits({std::chrono::milliseconds(500), 2'000'000});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;
    // The wrapper reads files through the file-system service, as it does in the program.
    static FileSystem fileSystem;
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("input.pdf"));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }

    PdfiumWrapper &wrapper = PdfiumWrapper::instance();
    const auto held = wrapper.lock();
    // The same path holds new bytes each time: open it anew.
    wrapper.clearCachedDocument_locked(path);
    if (wrapper.cacheDocument_locked(path, QString()) == PdfiumWrapper::WithDocumentResult::Ok) {
        PdfInternal::DocumentHandle document = wrapper.cachedDocument_locked();
        const PdfInternal::Metadata metadata = PdfInternal::readMetadata(document);
        check(metadata.pageCount >= 0);
        PdfInternal::findOrientation(document);
        PdfInternal::getChapters(document, [](const char16_t *, std::size_t, int, int) {});
        if (metadata.pageCount > 0
            && wrapper.cachePage_locked(0) == PdfiumWrapper::WithPageResult::Ok)
            readPage(document, wrapper.cachedPage_locked());
    }
    wrapper.clearCachedDocument_locked(path);
    return 0;
}
