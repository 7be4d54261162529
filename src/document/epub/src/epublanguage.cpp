/*
 * Decides from the primary subtag of a language tag, compared with a fixed set of codes, whether
 * the language is written from right to left.
 */
#include "epub/epublanguage.h"

#include <QSet>

bool isRightToLeftLanguage(const QString &language)
{
    static const QSet<QString> codes {
        QStringLiteral("ar"),  QStringLiteral("he"),  QStringLiteral("fa"),  QStringLiteral("ur"),
        QStringLiteral("ps"),  QStringLiteral("dv"),  QStringLiteral("syr"), QStringLiteral("yi"),
        QStringLiteral("iw"),  QStringLiteral("ara"), QStringLiteral("heb"), QStringLiteral("fas"),
        QStringLiteral("urd"), QStringLiteral("pus"), QStringLiteral("div"),
    };
    const QString text = language.trimmed().toLower();
    if (text.isEmpty())
        return false;
    // Either separator ends the primary subtag: "ar-EG" and "AR_eg" both come down to "ar".
    const QString primary = text.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    return codes.contains(primary);
}
