// Zipped templates: a PNG background, an optional SVG twin and a manifest, delivered as zip
// files in the custom folder. Each start unpacks them into a private folder, copies the
// images into the import folder under the template's name and lists the template.
//
// The archives come from outside: they are checked for links and paths that leave the
// folder before anything is unpacked, and read within limits that fit a template.

#include "library/templates.h"

#include "templates-log.h"

#include "archive/zip.h"
#include "archive/zipcheck.h"

#include "filesystem/file-system.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace pefm::libs::library {

namespace {

// An archive may hold 64 members and 67,108,864 bytes in all, with 33,554,432 bytes for a single
// member. One member can therefore use half of the total.
archive::Limits zippedTemplateLimits()
{
    archive::Limits limits;
    limits.maxMembers = 64;
    limits.maxTotalBytes = 64 * 1024 * 1024;
    limits.maxMemberBytes = 32 * 1024 * 1024;
    return limits;
}

// Rejects names that would not be one plain path component. "Lines" gives "Lines.png" in the
// import folder, while "a/b" would point into a subfolder and "../b" out of the folder.
bool isPlainTemplateName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/')
        && !name.contains(u'\\');
}

} // namespace

// Creates the custom folder if needed and tries each file in it, whatever its extension. It must
// run after loadBuiltinTemplates(), which empties the import folder.
void Templates::zippedTemplatesInit()
{
    FileSystem &fileSystem = FileSystem::instance();
    fileSystem.mkpath(m_customFolder);
    QStringList paths;
    for (const QString &name : fileSystem.entryList(m_customFolder, {}, FileSystem::Files))
        paths.append(m_customFolder + QLatin1Char('/') + name);
    importZippedTemplates(paths);
}

// One archive that fails does not stop the others: the result of each import is ignored here and
// the reason is in the log. The index is written once, after the last archive, and not at all for
// an empty list of paths.
void Templates::importZippedTemplates(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    for (const QString &path : paths)
        importZippedTemplate(path);
    writeImportIndex();
}

// Opens, checks and copies in this order; a false result at any step ends the import of this
// archive. The target folder belongs to the caller, which also removes it.
bool Templates::unzipTemplate(const QString &path, const QString &targetFolder)
{
    archive::ZipArchive zip(path, zippedTemplateLimits());
    if (!zip.open(QIODevice::ReadOnly)) {
        LOG_WARNING(lcLibraryTemplates, "Could not open file {}", path);
        return false;
    }
    if (const auto checked = archive::validateZipArchive(zip); !checked) {
        LOG_WARNING(lcLibraryTemplates, "Refusing template archive {}: {}", path,
                    checked.unwrap_error_as());
        LOG_WARNING(lcLibraryTemplates, "Failed to unzip");
        return false;
    }
    if (const auto copied = zip.directory()->copyTo(targetFolder); !copied) {
        LOG_WARNING(lcLibraryTemplates, "Failed to unzip");
        return false;
    }
    return true;
}

// Runs one archive from unpacking to the catalogue entry. Each step returns false on failure, and
// the entry is added last, so a template is not listed before its images are in place.
bool Templates::importZippedTemplate(const QString &path)
{
    // Each archive gets a folder of its own, so files of two archives cannot mix. Qt deletes it
    // when the function returns, which is why the images are copied out first.
    QTemporaryDir temporary;
    if (!temporary.isValid()) {
        LOG_WARNING(lcLibraryTemplates, "Failed to create temp dir to unzip templates");
        return false;
    }
    if (!unzipTemplate(path, temporary.path()))
        return false;
    FileSystem &fileSystem = FileSystem::instance();
    const QString manifestPath = temporary.filePath(QStringLiteral("manifest.json"));
    const QString pngPath = temporary.filePath(QStringLiteral("image.png"));
    const QString svgPath = temporary.filePath(QStringLiteral("image.svg"));
    // Regular files only: the unpacking writes no links, but a folder of that name is no
    // image either.
    if (!fileSystem.exists(manifestPath) || !fileSystem.exists(pngPath)
        || fileSystem.isDir(manifestPath) || fileSystem.isDir(pngPath)) {
        LOG_WARNING(lcLibraryTemplates, "JSON and/or PNG file not found");
        return false;
    }
    QJsonParseError error;
    // The read is bounded by MaxReadSize. Empty or broken content gives a null document and ends
    // the import below.
    const QJsonDocument document = QJsonDocument::fromJson(
        fileSystem.readFile(manifestPath, FileSystem::MaxReadSize), &error);
    if (document.isNull()) {
        LOG_WARNING(lcLibraryTemplates, "Invalid JSON: {} at byte {}", error.errorString(),
                    error.offset);
        return false;
    }
    // A document that holds an array gives an empty object here, which then fails the key check.
    QJsonObject manifest = document.object();
    // The zipped form must not contain "filename": the key check accepts exact sets of keys, and
    // the filename is derived from the name below.
    if (!checkTemplateKeys(manifest, true)) {
        LOG_WARNING(lcLibraryTemplates, "Incorrectly formatted JSON");
        return false;
    }
    const QJsonValue nameValue = manifest.value(QLatin1String("name"));
    // The key check looks at key names and not at values, so a name that is a number, for
    // instance, gets this far. It becomes an empty string and is refused next.
    const QString name = nameValue.isString() ? nameValue.toString() : QString();
    // The name becomes a file name in the import folder.
    if (!isPlainTemplateName(name)) {
        LOG_WARNING(lcLibraryTemplates, "Incorrectly formatted JSON");
        return false;
    }
    // appendTemplate() checks the keys again, this time in the form that requires "filename", so
    // the key has to be added before that call.
    manifest.insert(QStringLiteral("filename"), name);
    const QString pngTarget = m_importFolder + QLatin1Char('/') + name + QStringLiteral(".png");
    const QString svgTarget = m_importFolder + QLatin1Char('/') + name + QStringLiteral(".svg");
    // Two archives may carry the same name. The later one replaces the image of the earlier, and
    // appendTemplate() replaces the entry if the orientation is the same too.
    if (fileSystem.exists(pngTarget))
        fileSystem.remove(pngTarget);
    if (!fileSystem.copy(pngPath, pngTarget)) {
        LOG_WARNING(lcLibraryTemplates, "Unable to copy PNG");
        return false;
    }
    // The SVG is optional, so its absence is no error, but a failed copy of an existing one is.
    if (fileSystem.exists(svgPath) && !fileSystem.isDir(svgPath)) {
        if (fileSystem.exists(svgTarget))
            fileSystem.remove(svgTarget);
        if (!fileSystem.copy(svgPath, svgTarget)) {
            LOG_WARNING(lcLibraryTemplates, "Unable to copy SVG");
            return false;
        }
    }
    LOG_INFO(lcLibraryTemplates, "Imported template: {}", name);
    return appendTemplate(manifest, pngTarget);
}

// Writes the entries of the whole catalogue, built-in ones included, in their current order. The
// lock covers only the collecting, so the file is written without holding up readers.
void Templates::writeImportIndex()
{
    QJsonArray templates;
    {
        std::lock_guard guard(m_mutex);
        for (const TemplateInfo &info : m_templates) {
            templates.append(
                QJsonObject {{"name", info.name},
                             {"filename", info.filename},
                             {"iconCode", info.iconCode},
                             {"categories", QJsonArray::fromStringList(info.categories)}});
        }
    }
    FileSystem::instance().writeFile(
        m_importFolder + QStringLiteral("/templates.json"),
        QJsonDocument(QJsonObject {{"templates", templates}}).toJson(QJsonDocument::Indented));
}

} // namespace pefm::libs::library
