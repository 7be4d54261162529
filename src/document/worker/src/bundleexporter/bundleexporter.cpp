/*
 * Packs one document into an archive at the path the settings give. beginExport checks the
 * request, opens the archive and has writeBundle fill it: first the byte arrays held in the
 * settings, then the source files, then the document's folders through addFolder. Whatever comes
 * from disk goes in through addFile, which names it by its path below the root. The first failure
 * stops the packing, and the unfinished archive is removed. m_archive is set only while
 * beginExport runs.
 */
#include "bundleexporter/bundleexporter.h"

#include "worker-log.h"

#include "entryfile/filekinds.h"
#include "filesystem/file-system.h"
#include "shared/log.h"

namespace {

const QStringList &pageImageFilters()
{
    // Built on the first call and shared by later ones; the first entry is "*.png".
    static const QStringList filters = [] {
        QStringList made;
        for (const char *extension : {"png", "jpg", "jpeg"})
            made << QStringLiteral("*.%0").arg(QLatin1String(extension));
        return made;
    }();
    return filters;
}

} // namespace

BundleExporter::~BundleExporter() = default;

bool BundleExporter::beginExport()
{
    LOG_DEBUG(lcExportBundle, "Exporting path={}, name={}", settings.path, baseName);
    // Checked before the archive is made, so that a refused request leaves no file.
    if (settings.metadataBytes.isEmpty()) {
        LOG_WARNING(lcExportBundle, "No .metadata file present during bundle export");
        return false;
    }
    if (settings.contentBytes.isEmpty()) {
        LOG_WARNING(lcExportBundle, "No .content file present during bundle export");
        return false;
    }
    m_archive = std::make_unique<archive::ZipArchive>(settings.path);
    if (!m_archive->open(QIODevice::WriteOnly)) {
        LOG_WARNING(lcExportBundle, "Failed to open archive {:?}, error={:?}", settings.path,
                    m_archive->errorString());
        m_archive.reset();
        return false;
    }
    // The result is kept instead of returned at once, so that the archive is closed before its
    // file is removed.
    const bool packed = writeBundle();
    // The archive reads the files it was given as it closes; a file that went meanwhile
    // fails the close.
    const bool closed = m_archive->close();
    if (!packed || !closed) {
        LOG_WARNING(lcExportBundle, "Failed to write bundle {:?}, error={:?}", settings.path,
                    m_archive->errorString());
        // Released only after the log has read its error text.
        m_archive.reset();
        (void)FileSystem::instance().remove(settings.path);
        return false;
    }
    m_archive.reset();
    // Reached only once the close succeeded, so a failed export adds no path.
    exportedPaths.append(settings.path);
    return true;
}

bool BundleExporter::writeBundle()
{
    const QString id = files.id().toString();
    const std::pair<const char *, const QByteArray *> images[] = {
        {".metadata", &settings.metadataBytes},
        {".content", &settings.contentBytes},
        {".pagedata", &settings.pageDataBytes},
    };
    for (const auto &[suffix, bytes] : images) {
        // Only the page data can be empty here, since beginExport refuses the other two; it is
        // then left out without failing the export.
        if (bytes->isEmpty())
            continue;
        const QString name = QStringLiteral("%1%2").arg(id, QLatin1String(suffix));
        LOG_DEBUG(lcExportBundle, " - adding {} with size: {}", name, bytes->size());
        if (!m_archive->writeFile(name, *bytes))
            return false;
    }
    FileSystem &fileSystem = FileSystem::instance();
    for (std::u16string_view suffix : entry::kinds::kSourceFileSuffixes) {
        const QString path = files.pathWithExtension(entry::kinds::qs(suffix));
        // A source file the document does not have is skipped; one that exists but cannot be added
        // fails the bundle.
        if (fileSystem.exists(path) && !addFile(path))
            return false;
    }
    // The thumbnails are made again where the bundle is imported.
    for (const char *suffix : {"", ".textconversion", ".highlights"}) {
        // Only the empty suffix, the folder with the document's bare id, brings page images along.
        if (!addFolder(files.pathWithExtension(QString::fromLatin1(suffix)), *suffix == '\0'))
            return false;
    }
    return true;
}

bool BundleExporter::addFolder(const QString &folder, bool withPageImages)
{
    FileSystem &fileSystem = FileSystem::instance();
    for (const QString &name : fileSystem.entryList(folder, {}, FileSystem::Files)) {
        const QString path = folder + QLatin1Char('/') + name;
        if (!addFile(path))
            return false;
        if (!withPageImages || !path.endsWith(QLatin1String(".qz")))
            continue;
        // Without ".qz" the path names the page's image folder: "abc/p1.qz" gives "abc/p1".
        const QString images = path.chopped(3);
        for (const QString &image :
             fileSystem.entryList(images, pageImageFilters(), FileSystem::Files)) {
            if (!addFile(images + QLatin1Char('/') + image))
                return false;
        }
    }
    return true;
}

bool BundleExporter::addFile(const QString &path)
{
    const QString root = files.rootPath();
    if (!path.startsWith(root) || !FileSystem::instance().exists(path)) {
        LOG_WARNING(lcExportBundle, "file {} of the document is gone", path);
        return false;
    }
    // With the root "/lib/", "/lib/abc/p1.qz" is stored as "abc/p1.qz".
    const QString name = path.mid(root.size());
    LOG_DEBUG(lcExportBundle, " - adding {} as '{}'", path, name);
    if (!m_archive->addLocalFile(path, name)) {
        LOG_WARNING(lcExportBundle, "failed to add {}: {}", path, m_archive->errorString());
        return false;
    }
    return true;
}
