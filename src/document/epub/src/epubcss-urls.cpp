// The addresses of a book's style sheets. Qt's rich-text engine looks a sheet's url() up from
// the chapter that uses the sheet, where a book means the sheet's own folder: each is turned
// into the path of the book's file it names, under a scheme that no chapter resolves again.
// Written quoted: Qt skips the unquoted address of a percent-encoded name in an @font-face
// together with the rules after it.

#include "epubcss.h"

#include "epub/epubpath.h"

#include <QRegularExpression>
#include <QUrl>

namespace epubcss {

QString sheetUrl(const QString &bookPath)
{
    return QLatin1String(BookFileScheme) + QLatin1Char(':')
        + QString::fromLatin1(QUrl::toPercentEncoding(bookPath, "/"));
}

int resolveSheetUrls(QString &css, const QString &base)
{
    // Quoted or not; an unquoted address holds no quote, space or parenthesis.
    static const QRegularExpression pattern(
        QStringLiteral("url\\(\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\"'()\\s]*))\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    int refused = 0;
    QString resolved;
    resolved.reserve(css.size());
    qsizetype copied = 0;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(css)) {
        QString address;
        for (int group = 1; group <= 3; ++group) {
            if (match.capturedStart(group) >= 0)
                address = match.captured(group);
        }
        // Data, and addresses of their own scheme, stay as they are.
        if (address.isEmpty() || !QUrl(address, QUrl::TolerantMode).scheme().isEmpty())
            continue;
        const std::optional<QString> path
            = epub::resolveBookPath(base, QUrl::fromPercentEncoding(address.toUtf8()));
        resolved += QStringView(css).mid(copied, match.capturedStart() - copied);
        if (path) {
            resolved += QStringLiteral("url(\"") + sheetUrl(*path) + QStringLiteral("\")");
        } else {
            resolved += QStringLiteral("none");
            ++refused;
        }
        copied = match.capturedEnd();
    }
    if (copied == 0)
        return refused;
    resolved += QStringView(css).mid(copied);
    css = resolved;
    return refused;
}

} // namespace epubcss
