// The PDF output a book is printed into: 227 dots per inch, so that a layout pixel is a device
// pixel of the writer and a page drawn in layout coordinates fills the PDF page exactly.

#include "epub/epubcontext.h"

#include "epub-log.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"
#include "shared/log.h"
#include "worker/textpdfwriter.h"

#include <QPageSize>

bool EPubContext::setPdfOutput(const QString &path)
{
    if (path.isEmpty())
        return finishPdf();
    const QSizeF points(m_pageSize.width() * 72 / DotsPerInch,
                        m_pageSize.height() * 72 / DotsPerInch);
    std::shared_ptr<File> file = FileSystem::instance().openFile(path);
    if (!file || !file->open(File::Write)) {
        LOG_WARNING(lcEpubContext, "Failed to open file for writing: \"{}\"", path);
        return false;
    }
    m_pdfFile = file;
    m_pdfWriter = std::make_unique<TextPdfWriter>(m_pdfFile->device().get());
    m_pdfWriter->setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::FuzzyMatch));
    m_pdfWriter->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    m_pdfWriter->setResolution(DotsPerInch);
    m_printedPages = 0;
    m_linkNames.clear();
    m_linkPlaces.clear();
    return true;
}

bool EPubContext::finishPdf()
{
    if (!m_pdfWriter)
        return true;
    // The writer's last bytes go out when it is deleted; the device then tells whether every
    // write reached the file, and the flush and the close whether it is on the disk.
    m_pdfWriter.reset();
    const std::shared_ptr<File> file = std::move(m_pdfFile);
    const bool written = file->device()->error() == QFileDevice::NoError;
    const bool flushed = file->flush();
    const bool closed = file->close();
    m_printedPages = 0;
    if (!written || !flushed || !closed) {
        LOG_WARNING(lcEpubContext, "Failed to write the PDF \"{}\": {}", file->fileName(),
                    file->device()->errorString());
        return false;
    }
    return true;
}
