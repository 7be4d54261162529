#pragma once

// The words of a PDF as another reader (poppler's pdftotext) finds them, for tests that check
// an export kept a file's text.

#include "testsupport/program-output.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace qztest {

// Distinct runs of letters or digits.
inline QSet<QString> distinctWords(const QString &text)
{
    QSet<QString> words;
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"));
    for (auto it = word.globalMatch(text); it.hasNext();)
        words.insert(it.next().captured(0));
    return words;
}

// The text of pages firstPage to lastPage (from 1; 0 for all), opened with the user password
// when one is given.
inline QString pdfText(const QString &pdf, const QString &password = QString(), int firstPage = 0,
                       int lastPage = 0)
{
    QStringList arguments;
    if (!password.isEmpty())
        arguments << QStringLiteral("-upw") << password;
    if (firstPage > 0)
        arguments << QStringLiteral("-f") << QString::number(firstPage) << QStringLiteral("-l")
                  << QString::number(lastPage);
    return programOutput(QStringLiteral("pdftotext"), arguments << pdf << QStringLiteral("-"));
}

// The words of want that have lacks, in no order.
inline QStringList lostWords(const QSet<QString> &want, const QSet<QString> &have)
{
    QStringList lost;
    for (const QString &word : want) {
        if (!have.contains(word))
            lost.append(word);
    }
    return lost;
}

} // namespace qztest
