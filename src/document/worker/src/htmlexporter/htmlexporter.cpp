#include "htmlexporter/htmlexporter.h"

#include "exporttempfolder.h"
#include "htmlexporter/highlightranges.h"
#include "worker-log.h"

#include "worker/page/page.h"

#include "entry/exportformats.h"

#include "scene/editing/htmlparser.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"
#include "shared/log.h"

HtmlExporter::~HtmlExporter()
{
    close();
}

QString HtmlExporter::fileName() const
{
    // The export task makes a folder of its own for the file; without one the file stays in
    // the process's private folder for whoever asked for the path.
    const QLatin1String extension
        = exportFormat(DocumentWorkerExportSettings::Type::Html)->extension;
    if (!settings.path.isEmpty() && FileSystem::instance().isDir(settings.path))
        return settings.path + QLatin1Char('/')
            + FileSystem::fitFileName(baseName, QLatin1Char('.') + extension);
    const QString folder = exportTempFolder();
    if (folder.isEmpty())
        return QString();
    return QStringLiteral("%1/%2.%3").arg(folder, files.id().toString(), extension);
}

bool HtmlExporter::beginExport()
{
    const QString path = fileName();
    LOG_DEBUG(lcExportHtml, "begin export: {}, path={}", documentName, path);
    if (path.isEmpty())
        return false;
    m_file = FileSystem::instance().openFile(path);
    if (!m_file->open(File::Write)) {
        const std::shared_ptr<QFile> device = m_file->device();
        LOG_WARNING(lcExportHtml, "failed to open file {}, error: {}", path,
                    device ? device->errorString() : QString());
        m_file.reset();
        return false;
    }
    m_firstPage = true;
    m_writeFailed = false;
    m_wroteText = false;
    m_stream = std::make_unique<QTextStream>(&m_text, QIODevice::WriteOnly);
    *m_stream << "<!DOCTYPE html>\n<html>\n<body>";
    drain();
    return true;
}

void HtmlExporter::exportPage(Page *page, int index)
{
    LOG_DEBUG(lcExportHtml, "exporting page: {}", index);
    if (!m_stream)
        return;
    Scene &scene = page->scene();
    const std::shared_ptr<SceneTextItem> &text = scene.rootText();
    if (!text) {
        LOG_WARNING(lcExportHtml, "no text document on page {}", index);
        return;
    }
    if (m_firstPage)
        m_firstPage = false;
    else
        *m_stream << "<hr>\n";
    if (!scene.rootDocumentVisible())
        return;
    if (!text->textAt(0, text->length()).trimmed().isEmpty())
        m_wroteText = true;
    scene::TextContainer container = text->convertToContainer();
    const QList<HtmlParser::HighlightRange> ranges
        = htmlexport::highlightRangesOf(scene, container.paragraphs);
    HtmlParser::writeHtmlBody(*m_stream, container, ranges);
    drain();
}

void HtmlExporter::drain()
{
    m_stream->flush();
    if (!m_writeFailed && !m_text.isEmpty()) {
        const QByteArray bytes = m_text.toUtf8();
        m_writeFailed
            = m_file->write(std::span<const char>(bytes.constData(), std::size_t(bytes.size())))
            != bytes.size();
    }
    m_text.clear();
}

void HtmlExporter::endExport()
{
    LOG_DEBUG(lcExportHtml, "end export: {}", documentName);
    if (!m_stream)
        return;
    *m_stream << "</body>\n</html>";
    drain();
    const bool written = !m_writeFailed && m_file->flush();
    const QString path = fileName();
    close();
    // A page of nothing but the frame is no export: the person is told there was no text.
    if (written && !m_wroteText) {
        LOG_INFO(lcExportHtml, "no text to export in {}", files.id().toString());
        nothingToExport = true;
        (void)FileSystem::instance().remove(path);
        return;
    }
    if (!written) {
        LOG_WARNING(lcExportHtml, "failed to write {}", path);
        (void)FileSystem::instance().remove(path);
        return;
    }
    exportedPaths.append(path);
}

void HtmlExporter::cancelExport()
{
    LOG_DEBUG(lcExportHtml, "cancel export: {}", documentName);
    if (!m_file)
        return;
    close();
    (void)FileSystem::instance().remove(fileName());
}

void HtmlExporter::close()
{
    m_stream.reset();
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    m_firstPage = false;
}
