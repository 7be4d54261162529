// The operations of an entry's file set that list, measure or remove several files.

#include "entryfile/entry-files.h"
#include "entryfile/filekinds.h"

#include "entryfile/id-validation.h"

#include "entryfile-log.h"

#include "filesystem/file-system.h"

#include <array>

namespace entry {

namespace {

constexpr QStringView kDeletedSuffix = u".deleted";
constexpr QStringView kTombstoneSuffix = u".tombstone";
constexpr QStringView kStaleResourcesSuffix = u".staleresources";

// A page id or entry id that was refused has no folder to list.
pefs::Error refusedInput()
{
    return pefs::Error {pefs::Error::Generic, {}, "refused id", std::nullopt};
}

} // namespace

QStringList Files::erroneousFileFinder(QStringView suffix) const
{
    if (!m_valid)
        return {};
    FileSystem &fs = FileSystem::instance();
    QStringList found = fs.entryList(documentPath(), {QStringLiteral("*") + suffix.toString()},
                                     FileSystem::Files | FileSystem::AbsolutePaths);
    for (const QString &path : documentFilePaths()) {
        const QString candidate = path + suffix.toString();
        if (fs.exists(candidate))
            found.append(candidate);
    }
    return found;
}

QStringList Files::conflictFiles() const
{
    return erroneousFileFinder(u".remote");
}

Files::Listing Files::listResources(QStringView page) const
{
    const QString folder = resourceDirectoryPath(page);
    if (folder.isEmpty())
        return refusedInput();
    FileSystem &fs = FileSystem::instance();
    std::set<QString> names;
    if (!fs.isDir(folder))
        return names;
    auto listed = fs.listRecursive(folder, {}, FileSystem::Files);
    if (!listed)
        return listed.unwrap_error_as();
    for (const QString &name : listed.unwrap_as()) {
        // Markers and other files share the folder; only resource names are resources.
        if (isValidResourceName(name))
            names.insert(name);
    }
    return names;
}

pestd::expected<QStringList, pefs::Error> Files::resourceMarkers(QStringView page,
                                                                 QStringView suffix) const
{
    const QString folder = resourceDirectoryPath(page);
    if (folder.isEmpty())
        return refusedInput();
    FileSystem &fs = FileSystem::instance();
    if (!fs.isDir(folder))
        return QStringList();
    auto listed = fs.listRecursive(folder, FileSystem::endsWith(suffix), FileSystem::Files);
    if (!listed)
        return listed.unwrap_error_as();
    return QStringList(listed.unwrap_as().begin(), listed.unwrap_as().end());
}

Files::Listing Files::resourcesWithDeletedMarker(QStringView page) const
{
    auto markers = resourceMarkers(page, kDeletedSuffix);
    if (!markers)
        return markers.unwrap_error_as();
    std::set<QString> names;
    for (const QString &marker : markers.unwrap_as()) {
        // The caller removes the resource a marker names.
        const QString name = marker.chopped(kDeletedSuffix.size());
        if (acceptResourceName(name, "deleted marker"))
            names.insert(name);
    }
    return names;
}

pestd::expected<QStringList, pefs::Error> Files::resourceTombstoneMarkers(QStringView page) const
{
    auto markers = resourceMarkers(page, kTombstoneSuffix);
    if (!markers)
        return markers.unwrap_error_as();
    QStringList kept;
    for (const QString &marker : markers.unwrap_as()) {
        if (acceptResourceName(marker.chopped(kTombstoneSuffix.size()), "tombstone marker"))
            kept.append(marker);
    }
    return kept;
}

pestd::expected<QSet<QString>, pefs::Error> Files::pagesWithStaleResources() const
{
    if (!m_valid)
        return refusedInput();
    const QString folder = documentPath();
    auto listed = FileSystem::instance().listRecursive(
        folder, FileSystem::endsWith(kStaleResourcesSuffix), FileSystem::Files);
    if (!listed) {
        LOG_CRITICAL(lcEntryFile, "Failed to read resources for path {}: {}", folder,
                     listed.unwrap_error_as());
        return listed.unwrap_error_as();
    }
    QSet<QString> pages;
    for (const QString &name : listed.unwrap_as()) {
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot < 0)
            continue;
        const QString page = name.left(dot);
        if (acceptPageId(page, "stale-resources marker"))
            pages.insert(page);
    }
    return pages;
}

bool Files::hasPagesWithStaleResources() const
{
    if (!m_valid)
        return false;
    static const FileSystem::Predicate staleMarker = FileSystem::endsWith(kStaleResourcesSuffix);
    auto listed
        = FileSystem::instance().listRecursive(documentPath(), staleMarker, FileSystem::Files);
    return listed && !listed.unwrap_as().empty();
}

bool Files::isDeviceLocalSuffix(QStringView suffix)
{
    if (suffix == u".local" || suffix == u".thumbnails")
        return true;
    const std::u16string_view file = kinds::sv(suffix);
    for (std::u16string_view source : kinds::kSourceFileSuffixes) {
        if (source == file)
            return !kinds::isSyncedSourceFile(file);
    }
    return false;
}

bool Files::isSyncedFolderFile(QStringView name)
{
    return name.endsWith(u".qz") || name.endsWith(u".json");
}

qint64 Files::sizeInBytes() const
{
    if (!m_valid)
        return 0;
    FileSystem &fs = FileSystem::instance();
    qint64 total = 0;
    const qsizetype stem = documentPath().size();
    for (const QString &path : documentFilePaths()) {
        if (!isDeviceLocalSuffix(QStringView(path).sliced(stem)) && fs.isFile(path))
            total += fs.size(path);
    }
    const QString folders[]
        = {documentPath(), textConversionDirectoryPath(), highlightsDirectoryPath()};
    for (const QString &folder : folders) {
        if (!fs.isDir(folder))
            continue;
        for (const QString &name : fs.entryList(folder, {}, FileSystem::Files)) {
            const QString path = folder + u'/' + name;
            if (isSyncedFolderFile(name) && fs.isFile(path))
                total += fs.size(path);
        }
    }
    return total;
}

bool Files::deletePageFiles(QStringView page) const
{
    if (pageStem(page).isEmpty())
        return false;
    FileSystem &fs = FileSystem::instance();
    bool ok = true;
    if (!setPageStaleMarker(page)) {
        LOG_CRITICAL(lcEntryFile, "Failed to set stale marker for page {}", page);
        ok = false;
    }
    fs.remove(pageThumbnailPath(page));
    fs.remove(pageMetadataPath(page));
    const QString lines = pageLinesPath(page);
    if (fs.exists(lines) && !fs.remove(lines)) {
        LOG_WARNING(lcEntryFile, "Failed to remove lines file");
        ok = false;
    }
    fs.remove(lines + QStringLiteral(".tmp"));
    fs.remove(lines + QStringLiteral(".backup"));
    if (!ok)
        return false;
    const QString resources = resourceDirectoryPath(page);
    if (!fs.remove(resources)) {
        LOG_CRITICAL(lcEntryFile, "Failed to delete resources for page {} at {}", page, resources);
        return false;
    }
    if (!clearPageStaleMarker(page)) {
        LOG_CRITICAL(lcEntryFile, "Failed to clear stale marker for page {}", page);
        return false;
    }
    return true;
}

bool Files::deleteResource(QStringView page, const QString &name) const
{
    if (!isResourceOf(page, name))
        return false;
    FileSystem &fs = FileSystem::instance();
    const QString resource = resourcePath(page, name);
    if (!hasResourceTombstoneMarker(page, name)
        && !fs.writeFile(tombstoneResourcePath(page, name), QByteArray())) {
        LOG_CRITICAL(lcEntryFile, "Failed to write tombstone marker for path {}", resource);
        return false;
    }
    if (!fs.remove(resource)) {
        LOG_WARNING(lcEntryFile, "Failed to remove resource {}", resource);
        return false;
    }
    return clearResourceDeletedMarker(page, name);
}

bool Files::cleanupResourcesForDuplicatedPage(QStringView page) const
{
    const QString folder = resourceDirectoryPath(page);
    if (folder.isEmpty())
        return false;
    FileSystem &fs = FileSystem::instance();
    if (!fs.isDir(folder))
        return true;
    static const std::array<QStringView, 2> kBothSuffixes = {kTombstoneSuffix, kDeletedSuffix};
    static const FileSystem::Predicate tombstones = FileSystem::hasExtension(kTombstoneSuffix);
    static const FileSystem::Predicate bothMarkers = FileSystem::hasAnyFileExtension(kBothSuffixes);
    // A page that still has stale resources keeps its deleted resources for that clean-up.
    const FileSystem::Predicate &markers = pageHasStaleMarker(page) ? tombstones : bothMarkers;
    auto listed = fs.listRecursive(folder, markers, FileSystem::Files);
    if (!listed) {
        LOG_CRITICAL(lcEntryFile, "Failed to list resource markers for path {} - error is {}",
                     folder, listed.unwrap_error_as());
        return false;
    }
    for (const QString &marker : listed.unwrap_as()) {
        const QString name = marker.left(marker.lastIndexOf(u'.'));
        // "...deleted" would name ".."; such a marker is left where it is.
        if (!acceptResourceName(name, "duplicated page's marker"))
            continue;
        const bool cleared = marker.endsWith(kTombstoneSuffix)
            ? clearResourceTombstoneMarker(page, name)
            : fs.remove(resourcePath(page, name)) && clearResourceDeletedMarker(page, name);
        if (!cleared) {
            LOG_CRITICAL(lcEntryFile, "Failed to clean up resource marker {} in {}", marker,
                         folder);
            return false;
        }
    }
    return true;
}

bool Files::deleteMetadataFile() const
{
    return m_valid && FileSystem::instance().remove(metadataPath());
}

bool Files::deleteContentFile() const
{
    return m_valid && FileSystem::instance().remove(contentPath());
}

bool Files::deleteCrdtFile() const
{
    return m_valid && FileSystem::instance().remove(crdtPath());
}

bool Files::deleteCloudArchiveFile() const
{
    return m_valid && FileSystem::instance().remove(cloudArchivePath());
}

void Files::deleteIntermediateFiles() const
{
    if (!m_valid)
        return;
    FileSystem &fs = FileSystem::instance();
    for (const char *suffix : {"downloading", "uploading", "error", "zip"}) {
        const QString pattern = QString::fromStdString(fmt::format("{}_*.{}", m_id, suffix));
        for (const QString &path :
             fs.entryList(m_root, {pattern}, FileSystem::Files | FileSystem::AbsolutePaths))
            fs.remove(path);
    }
}

} // namespace entry
