#include "whatsnew.h"

#include "log-categories.h"

#include "filesystem/file-system.h"
#include "shared/log.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <optional>
#include <vector>

namespace shell {

namespace {

constexpr qint64 kWhatsNewFileLimit = 10 * 1024 * 1024;

std::optional<std::vector<qulonglong>> versionNumbers(const QString &text)
{
    std::vector<qulonglong> numbers;
    for (const QString &part : text.split(QLatin1Char('.'))) {
        bool ok = false;
        const qulonglong number = part.toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        numbers.push_back(number);
    }
    return numbers;
}

} // namespace

QJsonObject readWhatsNewJson(FileSystem &fileSystem, const QString &path)
{
    const QByteArray bytes = fileSystem.readFile(path, kWhatsNewFileLimit);
    if (bytes.isEmpty()) {
        LOG_WARNING(lcPeApp, "Cannot read WhatsNew JSON file {}", path);
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isNull() || !document.isObject()) {
        LOG_WARNING(lcPeApp, "Cannot parse WhatsNew JSON data");
        return {};
    }
    return document.object();
}

// The shipped notes' texts, for the catalogues.
[[maybe_unused]] constexpr const char *kShippedNoteTexts[] = {
    QT_TRANSLATE_NOOP("WhatsNewNotes", "General improvements and bug fixes."),
};

QJsonObject translatedWhatsNew(QJsonObject note)
{
    const auto translated = [](const QJsonValue &text) {
        return QJsonValue(
            QCoreApplication::translate("WhatsNewNotes", text.toString().toUtf8().constData()));
    };
    for (const char *key : {"title", "subtext"}) {
        const QString name = QString::fromLatin1(key);
        if (note.value(name).isString())
            note.insert(name, translated(note.value(name)));
    }
    QJsonArray items;
    for (const QJsonValue &item : note.value(QStringLiteral("list")).toArray())
        items.append(item.isString() ? translated(item) : item);
    if (note.contains(QStringLiteral("list")))
        note.insert(QStringLiteral("list"), items);
    return note;
}

bool isWhatsNewUnread(const QString &lastRead, const QString &version)
{
    LOG_INFO(lcPeApp, "Read version: {}", lastRead);
    const auto read = versionNumbers(lastRead);
    if (!read || read->size() != 2)
        return true;
    const auto asked = versionNumbers(version);
    // A note whose version is no number can't be ordered: it counts as unread, like a
    // stored text of the wrong form.
    if (!asked)
        return true;
    return *read < *asked;
}

} // namespace shell
