/*
 * Turns a path written in a book into a clean relative one, or gives none if it is absolute or
 * leads out of the book; resolveBookPath sets the fragment aside for that check.
 */
#include "epub/epubpath.h"

#include <QDir>

namespace epub {

std::optional<QString> bookPath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || path.contains(QChar(0)))
        return std::nullopt;
    // "C:x" is a path of its own on the platforms that have drives.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
        return std::nullopt;
    const QString clean = QDir::cleanPath(path);
    // Checked after cleaning, which turns "a/../../b" into "../b".
    if (clean == QLatin1String("..") || clean.startsWith(QLatin1String("../"))
        || clean == QLatin1String(".") || clean.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return clean;
}

std::optional<QString> resolveBookPath(const QString &base, const QString &href)
{
    const qsizetype hash = href.indexOf(QLatin1Char('#'));
    const QString file = hash < 0 ? href : href.left(hash);
    // The base is joined as it stands, so a directory must end in a slash.
    const std::optional<QString> path = bookPath(base + file);
    if (!path)
        return std::nullopt;
    if (hash < 0 || hash + 1 == href.size())
        return path;
    return *path + href.mid(hash);
}

} // namespace epub
