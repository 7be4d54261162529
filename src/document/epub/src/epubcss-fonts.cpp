// The @font-face rules of a sheet and the family names that replace their aliases once the
// fonts are loaded.

#include "epubcss.h"

#include "epub-log.h"

#include "shared/log.h"

#include <QRegularExpression>
#include <QStringList>

namespace epubcss {

// Collects the fonts a sheet declares and, once they are loaded, writes their real family names
// over the aliases the sheet uses. parseFontFaces returns alias and source with the family left
// empty; the caller loads the fonts, fills in the families and passes the list to
// replaceFontFamilies. That calls replaceFontFamily for one alias after another, and the css is
// edited in place.
QList<FontAlias> parseFontFaces(const QString &css)
{
    static const QRegularExpression rule(QStringLiteral("@font-face\\s*{([^}]+)}"),
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression familyPattern(QStringLiteral("(-family):\\s*([^\\;]+)\\s*\\;"),
                                                  QRegularExpression::MultilineOption);
    static const QRegularExpression urlPattern(QStringLiteral("url\\s*\\(([^\\)]+)\\)"));
    QList<FontAlias> fonts;
    for (const QRegularExpressionMatch &face : rule.globalMatch(css)) {
        const QString body = face.captured(1);
        LOG_DEBUG(lcEpubCss, "@font-face: {}", body.simplified());
        QString alias;
        for (const QRegularExpressionMatch &family : familyPattern.globalMatch(body))
            alias = family.captured(2);
        QString src = urlPattern.match(body).captured(1);
        src.remove(QLatin1Char('"'));
        src.remove(QLatin1Char('\''));
        LOG_DEBUG(lcEpubCss, "- alias: {} src: {}", alias, src);
        if (!alias.isEmpty() && !src.isEmpty())
            fonts.append(FontAlias {alias, src, QString()});
    }
    return fonts;
}

int replaceFontFamilies(const QList<FontAlias> &fonts, QString &css)
{
    if (fonts.isEmpty()) {
        LOG_WARNING(lcEpubCss, "No fonts to replace");
        return 0;
    }
    QStringList replaced;
    int sum = 0;
    for (const FontAlias &font : fonts) {
        // Several files, such as a regular and a bold one, may share an alias. The first with a
        // family takes over its uses, and the others are passed over.
        if (replaced.contains(font.alias)) {
            LOG_DEBUG(lcEpubCss, "{} already replaced, skipping", font.alias);
        } else if (font.alias.isEmpty() || font.family.isEmpty()) {
            LOG_WARNING(lcEpubCss, "Missing alias: {} - resolved family: {}", font.alias,
                        font.family);
        } else {
            sum += replaceFontFamily(font.alias, font.family, css);
            replaced.append(font.alias);
        }
    }
    return sum;
}

int replaceFontFamily(const QString &alias, const QString &family, QString &css)
{
    // Replacing a name by itself would change nothing, yet would be counted.
    if (alias == family) {
        LOG_DEBUG(lcEpubCss, "Alias == family (skipping): {}", alias);
        return 0;
    }
    // The alias is the book's text: escaped, it matches itself and nothing else, and cannot
    // turn the pattern into one that backtracks without end.
    const QRegularExpression pattern(QStringLiteral("(?:font-family\\:\\s*)(")
                                         + QRegularExpression::escape(alias)
                                         + QStringLiteral(")(?:\\s*!important)?(?:\\s*;|,)"),
                                     QRegularExpression::MultilineOption);
    int count = 0;
    QRegularExpressionMatch match = pattern.match(css);
    while (match.hasMatch()) {
        // Group 1 is the alias alone, so "font-family:", an "!important" and the closing ';' or
        // ',' stay as they are. The name has to follow the colon directly: in "font-family: A, B;"
        // A can match and B cannot.
        const qsizetype start = match.capturedStart(1);
        css.replace(start, match.capturedLength(1), family);
        ++count;
        // Resumes behind the inserted name, since the old match's end no longer fits the changed
        // text and the new name need not be searched.
        match = pattern.match(css, start + family.size());
    }
    LOG_DEBUG(lcEpubCss, "Replaced {} occurrences of {} with {}", count, alias, family);
    return count;
}

} // namespace epubcss
