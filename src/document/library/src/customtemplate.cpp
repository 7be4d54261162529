/*
 * Loads a custom template from disk, stores its content data and deletes its files. Loading reads
 * the optional content file first and then the template's JSON, which fills the header; the
 * header's version in turn names the icon that is looked up or written in the thumbnail folder. A
 * missing icon does not fail the load, but an unreadable template file does. m_fileMutex keeps
 * reading the template file and removing it apart. Whether a template is hidden has no field of
 * its own: it follows from the parent being the trash.
 */
#include "library/customtemplate.h"

#include "templates-log.h"

#include "filesystem/file-system.h"

#include <QImageReader>
#include <QJsonDocument>
#include <QMimeDatabase>

// The threshold is info, so debug lines of this category stay off until a logging rule enables
// them.
Q_LOGGING_CATEGORY(lcEntryTemplate, "qz.entry.template", QtInfoMsg)

namespace pefm::libs::library {

namespace {

const entry::Id kTrash(QStringLiteral("trash"));

const QMimeDatabase &templateMimeDatabase()
{
    // Built on the first call and shared by later ones; the language makes that initialisation
    // thread-safe.
    static const QMimeDatabase database;
    return database;
}

} // namespace

CustomTemplate::CustomTemplate(const entry::Id &id, const QString &rootDirectory)
    : Entry(id, rootDirectory)
{
    // Holds until loadTemplate replaces the whole header with the one read from the file.
    m_header.orientation = TemplateMetadata::Portrait;
    // Any change of parent is passed on, also one between two folders outside the trash, so a
    // listener has to read isHidden for the actual state.
    connect(this, &Entry::parentIdChanged, this, &CustomTemplate::hiddenChanged);
}

CustomTemplate::~CustomTemplate() = default;

bool CustomTemplate::isHidden() const
{
    return parentId() == kTrash;
}

void CustomTemplate::setHidden(bool hidden)
{
    // Without this test, setHidden(false) on a visible template would pull it out of its folder.
    // Unhiding moves it to the default id, since the folder it had before the trash is not
    // remembered.
    if (hidden != isHidden())
        setParentId(hidden ? kTrash : entry::Id());
}

QString CustomTemplate::templatePath() const
{
    return files().externalDocumentPath(u"template");
}

pestd::expected<QByteArray, std::string> CustomTemplate::readTemplateFile()
{
    // During loading the lock is not required; at other times the caller must own it or gets an
    // error instead of the bytes.
    if (!isLoading() && !ownsLock())
        return pestd::make_unexpected(std::string("Not locked"));
    // Spans the existence test and the read, so deleteFiles cannot remove the file between them.
    std::lock_guard guard(m_fileMutex);
    FileSystem &fileSystem = FileSystem::instance();
    const QString path = templatePath();
    if (!fileSystem.exists(path))
        return pestd::make_unexpected(std::string("Template file missing"));
    return fileSystem.readFile(path, FileSystem::MaxReadSize);
}

bool CustomTemplate::loadAuxiliaryData(LoadMode, const LibraryCache &)
{
    FileSystem &fileSystem = FileSystem::instance();
    const QString contentPath = files().contentPath();
    // An absent content file is normal and leaves m_content as it is; only one that exists and
    // cannot be parsed stops the load.
    if (fileSystem.exists(contentPath) && !m_content.loadFromFile(fileSystem, contentPath)) {
        LOG_WARNING(lcEntryTemplate, "Content file present, but failed to load for:{}",
                    contentPath);
        return false;
    }
    return loadTemplate();
}

bool CustomTemplate::loadTemplate()
{
    const QString path = templatePath();
    if (!FileSystem::instance().exists(path)) {
        LOG_WARNING(lcEntryTemplate, "Unable to find {}", path);
        return false;
    }
    const auto content = readTemplateFile();
    if (!content) {
        LOG_WARNING(lcEntryTemplate, "Unable to read {}: {}", path, content.unwrap_error_as());
        return false;
    }
    const QByteArray &bytes = content.unwrap_as();
    if (bytes.isEmpty()) {
        LOG_WARNING(lcEntryTemplate, "No content in: {}", path);
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (document.isNull()) {
        LOG_WARNING(lcEntryTemplate, "invalid json: {}", error.errorString());
        // Logs up to 100 bytes from shortly before the error: offset 50 starts at byte 40, offset
        // 5 at byte 0.
        const qsizetype from = error.offset > 10 ? error.offset - 10 : 0;
        LOG_WARNING(lcEntryTemplate, "{} {}", path, bytes.mid(from, 100).toStdString());
        return false;
    }
    m_header = TemplateMetadata::fromJson(document.object());
    // Must follow the header, whose version names the icon. Nothing is returned, so a template
    // without a usable icon still loads.
    ensureIconImages(document.object());
    return true;
}

void CustomTemplate::ensureIconImages(const QJsonObject &templateObject)
{
    QString versionTag = m_header.templateVersion;
    // Dots become dashes so that the last dot of an icon's file name separates only the suffix:
    // version "1.2" gives "1-2.png".
    versionTag.replace(u'.', u'-');
    if (versionTag.isEmpty()) {
        LOG_WARNING(lcEntryTemplate, "No template version specified for {}", id());
        return;
    }
    FileSystem &fileSystem = FileSystem::instance();
    const QString folder = files().thumbnailsDirectoryPath();
    // The icons of other versions are removed and the new one written there: through a link
    // that would be done to the files of the folder it points to.
    if (fileSystem.isSymLink(folder)) {
        LOG_WARNING(lcEntryTemplate,
                    "Not using thumbnail directory {} of {}: it is a symbolic link", folder, id());
        m_iconPath.clear();
        return;
    }
    if (fileSystem.exists(folder)) {
        const auto listed = fileSystem.listRecursive(folder, {}, FileSystem::Files);
        // When the folder cannot be listed it is left alone, since it may already hold the right
        // icon.
        if (!listed) {
            LOG_WARNING(lcEntryTemplate, "Unable to list thumbnail directory for:{} with error:{}",
                        id(), listed.unwrap_error_as());
            return;
        }
        for (const QString &name : listed.unwrap_as()) {
            // The whole base name: "1-20.png" is no icon of version 1.2.
            if (name.left(name.lastIndexOf(u'.')) == versionTag) {
                m_iconPath = folder + QLatin1Char('/') + name;
                LOG_DEBUG(lcEntryTemplate, "Found icon with correct version:{}", m_iconPath);
                return;
            }
        }
        // The icons there belong to other versions.
        fileSystem.remove(folder);
    }
    fileSystem.mkpath(folder);
    const QByteArray data = templateIconData(templateObject);
    if (data.isEmpty()) {
        LOG_WARNING(lcEntryTemplate, "No icon data available for: {}", id());
        return;
    }
    const QMimeType mime = templateMimeDatabase().mimeTypeForData(data);
    // The type is detected from the bytes themselves, and data that Qt's image reader has no
    // support for is not written to disk.
    if (!QImageReader::supportedMimeTypes().contains(mime.name().toLatin1())) {
        LOG_WARNING(lcEntryTemplate, "Mime type {} is not supported when parsing template:{}",
                    mime.name(), id());
        return;
    }
    // The name built here is the one the loop above looks for on the next load. Passing all three
    // values to one arg call keeps a "%1" inside the folder path from being replaced again.
    const QString path = QStringLiteral("%1/%2.%3").arg(folder, versionTag, mime.preferredSuffix());
    if (fileSystem.writeFile(path, data)) {
        m_iconPath = path;
    } else {
        m_iconPath.clear();
        LOG_WARNING(lcEntryTemplate, "Unable to write new icon to disk:{}", path);
    }
}

bool CustomTemplate::storeAuxiliaryData()
{
    // Unchanged content counts as stored, without touching the disk.
    if (!m_content.isDirty())
        return true;
    return m_content.writeToFile(FileSystem::instance(), files().contentPath(), 0);
}

bool CustomTemplate::deleteFiles()
{
    bool result = Entry::deleteFiles();
    std::lock_guard guard(m_fileMutex);
    FileSystem &fileSystem = FileSystem::instance();
    // A failed removal does not end the loop: the remaining paths are still tried, and the result
    // is false if any step failed.
    for (const QString &path :
         {files().localPath(), templatePath(), files().thumbnailsDirectoryPath()}) {
        if (!fileSystem.remove(path)) {
            LOG_WARNING(lcEntryTemplate, "Failed to remove {}", path);
            result = false;
        }
    }
    return result;
}

} // namespace pefm::libs::library
