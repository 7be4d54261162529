#include "entry/localmetadata.h"

#include "entry-log.h"

#include "filesystem/file-system.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

const QLatin1String kContentFormatVersion("contentFormatVersion");

} // namespace

LocalMetadata::LocalMetadata(QString path) : m_path(std::move(path)) { }

LocalMetadata::~LocalMetadata() = default;

QJsonObject LocalMetadata::loadJson(const QString &path)
{
    if (!FileSystem::instance().exists(path))
        return {};
    return parseFile(path);
}

QJsonObject LocalMetadata::parseFile(const QString &path)
{
    const QByteArray bytes = FileSystem::instance().readFile(path, FileSystem::MaxReadSize);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (document.isNull() || error.error != QJsonParseError::NoError) {
        LOG_WARNING(lcLocalMetadata, "Could not parse json: {}, {}", bytes, error.errorString());
        return {};
    }
    return document.object();
}

bool LocalMetadata::load()
{
    return load(FileSystem::instance().exists(m_path));
}

bool LocalMetadata::load(bool exists)
{
    if (!exists) {
        LOG_DEBUG(lcLocalMetadata, "No local metadata file: {}", m_path);
        return false;
    }
    const QJsonObject object = parseFile(m_path);
    if (object.contains(kContentFormatVersion))
        m_contentFormatVersion = object.value(kContentFormatVersion).toInt();
    return true;
}

bool LocalMetadata::store()
{
    if (m_path.isEmpty()) {
        LOG_WARNING(lcLocalMetadata, "Could not open local metadata file for writing (empty file)");
        return false;
    }
    // Read again first, so that keys written by others survive.
    QJsonObject object = loadJson(m_path);
    if (m_contentFormatVersion)
        object.insert(kContentFormatVersion, *m_contentFormatVersion);
    const bool written = FileSystem::instance().writeFile(
        m_path, QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (!written)
        LOG_WARNING(lcLocalMetadata, "Failed to write local metadata to file {}", m_path);
    return written;
}

bool LocalMetadata::remove()
{
    return m_path.isEmpty() || FileSystem::instance().remove(m_path);
}
