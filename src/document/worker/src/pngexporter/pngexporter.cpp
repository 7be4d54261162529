/*
 * Saves the rendered contentImage of each page as a PNG of its own and adds its path to
 * exportedPaths. The folder is checked once, in beginExport(); after that each page stands alone,
 * so one failed write leaves out that page only.
 */
#include "pngexporter/pngexporter.h"

#include "worker-log.h"

#include "entry/exportformats.h"

#include "filesystem/file-system.h"
#include "shared/log.h"

bool PngExporter::beginExport()
{
    LOG_DEBUG(lcExportPng, "begin export: {}", documentName);
    if (!FileSystem::instance().isDir(settings.path)) {
        LOG_WARNING(lcExportPng, "output folder {} does not exist", settings.path);
        return false;
    }
    return true;
}

void PngExporter::exportPage(Page *, int index)
{
    const QString path = pageFileName(exportFormat(format)->extension, index);
    LOG_DEBUG(lcExportPng, "exporting page '{}", path);
    // The file system logs why a write failed.
    if (FileSystem::instance().writeImage(path, contentImage))
        exportedPaths.append(path);
}

void PngExporter::endExport()
{
    LOG_DEBUG(lcExportPng, "end export: {}", documentName);
}

void PngExporter::cancelExport()
{
    LOG_DEBUG(lcExportPng, "cancel export: {}", documentName);
}
