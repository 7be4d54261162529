// The addresses of a book's style sheets. Qt's rich-text engine looks a sheet's url() up from
// the chapter that uses the sheet, where a book means the sheet's own folder: each is turned
// into the path of the book's file it names, under a scheme that no chapter resolves again.
// Written quoted: unquoted, the percent-encoded name of a font in an @font-face took the rules
// after it along in Qt's reader.

#include "epubcss.h"

#include "epub/epubpath.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace epubcss {

namespace {

// The declaration that holds the address at [start, end): its property's name and the rest of
// its value; and the block of declarations around it.
struct Declaration
{
    QString property;
    QString value;
    QStringView block;
};

bool isOneOf(QChar c, const char *characters)
{
    return c.unicode() > 0 && c.unicode() < 128 && std::strchr(characters, char(c.unicode()));
}

// How far around an address its declaration is looked for: a sheet of many addresses and no
// separators between them would otherwise cost the square of its length.
constexpr qsizetype kDeclarationReach = 4096;

Declaration declarationAround(const QString &css, qsizetype start, qsizetype end)
{
    const qsizetype from = std::max<qsizetype>(0, start - kDeclarationReach);
    const qsizetype to = std::min(css.size(), end + kDeclarationReach);
    const auto lastOf = [&](const char *characters) {
        qsizetype at = from - 1;
        for (qsizetype i = start - 1; i >= from && at < from; --i) {
            if (isOneOf(css.at(i), characters))
                at = i;
        }
        return at;
    };
    const auto firstOf = [&](const char *characters) {
        for (qsizetype i = end; i < to; ++i) {
            if (isOneOf(css.at(i), characters))
                return i;
        }
        return to;
    };
    const qsizetype declarationStart = lastOf("{;") + 1;
    const qsizetype declarationEnd = firstOf(";}");
    // Looked for before the address only: a sheet without colons would otherwise be read to
    // its end for each of its addresses.
    const qsizetype found = QStringView(css)
                                .mid(declarationStart, start - declarationStart)
                                .indexOf(QLatin1Char(':'));
    Declaration declaration;
    if (found < 0)
        return declaration;
    const qsizetype colon = declarationStart + found;
    declaration.property = css.mid(declarationStart, colon - declarationStart).trimmed().toLower();
    declaration.value = css.mid(colon + 1, start - colon - 1) + QLatin1Char(' ')
        + css.mid(end, declarationEnd - end);
    const qsizetype blockStart = lastOf("{") + 1;
    const qsizetype blockEnd = firstOf("}");
    declaration.block = QStringView(css).mid(blockStart, blockEnd - blockStart);
    return declaration;
}

// The value of a property in a block of declarations; empty without it.
QString valueIn(QStringView block, const QString &property)
{
    const QRegularExpression pattern(QStringLiteral("(?:^|[;\\s])") + property
                                         + QStringLiteral("\\s*:\\s*([^;]*)"),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(block.toString());
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

QString backgroundPlacement(const QString &css, qsizetype start, qsizetype end)
{
    const Declaration declaration = declarationAround(css, start, end);
    QString value;
    if (declaration.property == QLatin1String("background"))
        value = declaration.value;
    else if (declaration.property == QLatin1String("background-image"))
        value = valueIn(declaration.block, QStringLiteral("background-repeat")) + QLatin1Char(' ')
            + valueIn(declaration.block, QStringLiteral("background-position"));
    else
        return {};
    static const QRegularExpression length(QStringLiteral("^(-?\\d+(?:\\.\\d+)?)(?:px)?$"));
    QString repeat;
    QList<double> offsets;
    for (const QString &token : value.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (token.startsWith(QLatin1String("repeat")) || token == QLatin1String("no-repeat")) {
            if (repeat.isEmpty())
                repeat = token;
        } else if (const QRegularExpressionMatch match = length.match(token); match.hasMatch()) {
            offsets.append(match.captured(1).toDouble());
        } else if (token == QLatin1String("left") || token == QLatin1String("top")) {
            offsets.append(0);
        }
    }
    const double x = offsets.value(0);
    const double y = offsets.value(1);
    if ((repeat.isEmpty() || repeat == QLatin1String("repeat")) && x == 0 && y == 0)
        return {};
    return QStringLiteral("bg=%1,%2,%3")
        .arg(repeat.isEmpty() ? QStringLiteral("repeat") : repeat)
        .arg(x)
        .arg(y);
}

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
        // Data, addresses of their own scheme and names inside the document stay as they are.
        if (address.isEmpty() || address.startsWith(QLatin1Char('#'))
            || !QUrl(address, QUrl::TolerantMode).scheme().isEmpty())
            continue;
        const std::optional<QString> path
            = epub::resolveBookPath(base, QUrl::fromPercentEncoding(address.toUtf8()));
        resolved += QStringView(css).mid(copied, match.capturedStart() - copied);
        if (path) {
            const QString placement
                = backgroundPlacement(css, match.capturedStart(), match.capturedEnd());
            resolved += QStringLiteral("url(\"") + sheetUrl(*path)
                + (placement.isEmpty() ? QString() : QLatin1Char('#') + placement)
                + QStringLiteral("\")");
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
