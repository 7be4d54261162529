#include "entryfile/jsonfile.h"

#include "entryfile-log.h"

#include "filesystem/file-system.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace entry::file {

bool JsonFile::loadFromFile(FileSystem &fs, const QString &path)
{
    // An empty result stands for every failure: missing, unreadable and too large.
    const QByteArray bytes = fs.readFile(path, FileSystem::MaxReadSize);
    if (bytes.isEmpty()) {
        LOG_WARNING(lcJsonFile, "could not load json from file: {}", path);
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (document.isNull()) {
        LOG_WARNING(lcJsonFile, "invalid json: {}", error.errorString());
        // Where to look, not what is there: the file holds names and tags the user typed.
        const qsizetype start = error.offset > 10 ? error.offset - 10 : 0;
        const qsizetype end = std::min<qsizetype>(start + 100, bytes.size());
        LOG_WARNING(lcJsonFile, "{} {}", path, FORMAT_TEXT("bytes {} to {}", start, end - 1));
        return false;
    }
    return fromJson(document.object());
}

bool JsonFile::writeToFile(FileSystem &fs, const QString &path, int mode)
{
    const QByteArray bytes = QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
    if (bytes.isEmpty()) {
        LOG_WARNING(lcJsonFile, "could not parse/empty json");
        return false;
    }
    if (fs.durableReplace(path, bytes, {.readBack = mode == 1}) != pefs::ReplaceResult::Replaced) {
        LOG_WARNING(lcJsonFile, "error writing to file: {}", path);
        return false;
    }
    m_dirty = false;
    return true;
}

} // namespace entry::file
