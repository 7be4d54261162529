/*
 * Turns the head, pages and tail that a subclass writes as text into one UTF-8 file. Each step
 * writes to m_stream, which gathers the text in m_text, and drain() passes it on to m_file. Pages
 * and the end do nothing unless beginExport() succeeded, since m_stream is then null. The path
 * reaches exportedPaths only after the tail has been written and flushed.
 */
#include "singlefileexporter/singlefileexporter.h"

#include "exporttempfolder.h"

#include "entry/exportformats.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"

SingleFileExporter::SingleFileExporter(DocumentWorkerExportSettings::Type format,
                                       qzlog::CategoryGetter category)
    : m_format(format), m_category(category)
{ }

SingleFileExporter::~SingleFileExporter()
{
    close();
}

QString SingleFileExporter::fileName() const
{
    // The export task makes a folder of its own for the file; without one the file stays in
    // the process's private folder for whoever asked for the path.
    const QLatin1String extension = exportFormat(m_format)->extension;
    if (!settings.path.isEmpty() && FileSystem::instance().isDir(settings.path))
        return settings.path + QLatin1Char('/')
            + FileSystem::fitFileName(baseName, QLatin1Char('.') + extension);
    const QString folder = exportTempFolder();
    if (folder.isEmpty())
        return QString();
    return QStringLiteral("%1/%2.%3").arg(folder, files.id().toString(), extension);
}

bool SingleFileExporter::beginExport()
{
    const QString path = fileName();
    LOG_DEBUG(*m_category, "begin export: {}, path={}", documentName, path);
    if (path.isEmpty())
        return false;
    m_file = FileSystem::instance().openFile(path);
    if (!m_file->open(File::Write)) {
        const std::shared_ptr<QFile> device = m_file->device();
        LOG_WARNING(*m_category, "failed to open file {}, error: {}", path,
                    device ? device->errorString() : QString());
        m_file.reset();
        return false;
    }
    // Reset before the head is written, so that a failure in the head's own drain() still counts.
    m_writeFailed = false;
    m_wroteContent = false;
    m_stream = std::make_unique<QTextStream>(&m_text, QIODevice::WriteOnly);
    writeHead(*m_stream);
    drain();
    return true;
}

void SingleFileExporter::exportPage(Page *page, int index)
{
    LOG_DEBUG(*m_category, "exporting page: {}", index);
    if (!m_stream)
        return;
    writePage(*m_stream, page, index);
    drain();
}

void SingleFileExporter::drain()
{
    m_stream->flush();
    if (!m_writeFailed && !m_text.isEmpty()) {
        // The result is compared in bytes, not characters: an "é" is one character in m_text but
        // two bytes here. A short write counts as a failure.
        const QByteArray bytes = m_text.toUtf8();
        m_writeFailed
            = m_file->write(std::span<const char>(bytes.constData(), std::size_t(bytes.size())))
            != bytes.size();
    }
    // Emptied even after a failed write, or the text of the remaining pages would pile up in
    // memory.
    m_text.clear();
}

void SingleFileExporter::endExport()
{
    LOG_DEBUG(*m_category, "end export: {}", documentName);
    if (!m_stream)
        return;
    writeTail(*m_stream);
    drain();
    const bool written = !m_writeFailed && m_file->flush();
    const QString path = fileName();
    close();
    // A file of nothing but the format's frame is no export: the person is told there was
    // nothing to export.
    if (written && !m_wroteContent && exportFormat(m_format)->nothingToExportText) {
        LOG_INFO(*m_category, "no text to export in {}", files.id().toString());
        nothingToExport = true;
        (void)FileSystem::instance().remove(path);
        return;
    }
    // An export that found no content and also failed to write ends here, so it counts as a
    // failure and nothingToExport is not set.
    if (!written) {
        LOG_WARNING(*m_category, "failed to write {}", path);
        (void)FileSystem::instance().remove(path);
        return;
    }
    exportedPaths.append(path);
}

void SingleFileExporter::cancelExport()
{
    LOG_DEBUG(*m_category, "cancel export: {}", documentName);
    // m_file is null when the file never opened or endExport() has already closed it, so a late
    // cancel does not remove a finished export.
    if (!m_file)
        return;
    close();
    (void)FileSystem::instance().remove(fileName());
}

// May be called again when already closed, as the destructor does after a normal end. It leaves
// the file on disk; removing it is up to the callers.
void SingleFileExporter::close()
{
    m_stream.reset();
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}
