/*
 * Builds the system and version texts. The image version flows from the release file through
 * parseImageVersion and isValidVersion, and a failure at any step falls back to the version from
 * getVersion.
 */
#include "version/version.h"

#include "filesystem/file-system.h"

#include <QList>
#include <QSysInfo>

#include <charconv>
#include <string_view>

namespace pefm::libs::version {

std::string getSystemInfo()
{
    return systemInfoText(QSysInfo::productType(), QSysInfo::productVersion(),
                          QOperatingSystemVersion::current());
}

std::string systemInfoText(const QString &productType, const QString &productVersion,
                           const QOperatingSystemVersion &system)
{
    QString text = productType + QLatin1Char(' ') + productVersion;
    // Windows 10 and 11 share the major version 10; the build number tells them apart.
    if (system.type() == QOperatingSystemVersion::Windows
        && system >= QOperatingSystemVersion::Windows10) {
        // On Windows the third version component holds the build number.
        text += QStringLiteral(" build ") + QString::number(system.microVersion());
    }
    return text.toStdString();
}

std::string getVersion()
{
    return QZ_VERSION_TEXT;
}

QString osReleasePath()
{
    return QStringLiteral("/etc/os-release");
}

QString getVersionFromOsRelease(const QString &path)
{
    const QString builtIn = QString::fromStdString(getVersion());
    FileSystem &fileSystem = FileSystem::instance();
    if (!fileSystem.exists(path))
        return builtIn;
    // A failed or refused read gives empty content, which names no version.
    const QString imageVersion
        = parseImageVersion(fileSystem.readFile(path, FileSystem::MaxReadSize));
    if (imageVersion.isEmpty() || !isValidVersion(imageVersion.toStdString()))
        return builtIn;
    return imageVersion;
}

QString parseImageVersion(const QByteArray &content)
{
    static const QByteArray key = QByteArrayLiteral("IMG_VERSION=");
    for (const QByteArray &line : content.split('\n')) {
        // The key must open the line and includes the equals sign, so indented lines and longer
        // names are passed over.
        if (!line.startsWith(key))
            continue;
        // Trimming comes before the quote check; otherwise the carriage return of a CRLF line
        // would hide the closing quote.
        QString value = QString::fromUtf8(line.mid(key.size())).trimmed();
        const bool quoted = !value.isEmpty()
            && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                || (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))));
        // A lone quote is both the first and the last character and leaves nothing.
        if (quoted)
            value = value.size() < 2 ? QString() : value.mid(1, value.size() - 2);
        // The first matching line decides, even when its value is empty or malformed.
        return value;
    }
    return {};
}

bool isValidVersion(const std::string &text)
{
    std::string_view rest = text;
    int parts = 0;
    while (true) {
        const auto dot = rest.find('.');
        // Without a further full stop, dot is npos and the part is all that remains.
        const std::string_view part = rest.substr(0, dot);
        int number = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
        // from_chars stops quietly at the first character that is no digit: "3a" gives 3 with end
        // before the "a", hence the end check. Numbers too large for int set error. A leading
        // minus is parsed, hence the sign check.
        if (part.empty() || error != std::errc() || end != part.data() + part.size() || number < 0)
            return false;
        ++parts;
        if (dot == std::string_view::npos)
            break;
        // After a trailing full stop, as in "1.2.3.", nothing remains and the next round refuses
        // the empty part.
        rest.remove_prefix(dot + 1);
    }
    return parts == 4;
}

} // namespace pefm::libs::version
