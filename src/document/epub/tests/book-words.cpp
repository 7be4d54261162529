#include "book-words.h"

#include "testsupport/program-output.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <utility>

namespace epubtest {

namespace {

// Elements inside a line of text: a word that one of them cuts stays one word.
bool isInlineElement(QStringView name)
{
    static const QSet<QString> names {"a",    "abbr", "b",    "bdi",   "bdo",  "big",    "cite",
                                      "code", "dfn",  "em",   "font",  "i",    "kbd",    "mark",
                                      "q",    "s",    "samp", "small", "span", "strike", "strong",
                                      "sub",  "sup",  "time", "tt",    "u",    "var"};
    return names.contains(name.toString());
}

} // namespace

QSet<QString> distinctWordsOf(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{M}\\p{N}]+"));
    static const QRegularExpression unspaced(
        QStringLiteral("[\\p{Han}\\p{Hiragana}\\p{Katakana}\\p{Hangul}]"));
    QSet<QString> words;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString found = it.next().captured();
        if (!found.contains(unspaced)) {
            words.insert(found);
            continue;
        }
        QString run;
        for (const QChar c : found) {
            if (unspaced.match(QString(c)).hasMatch()) {
                if (!run.isEmpty())
                    words.insert(std::exchange(run, {}));
                words.insert(QString(c));
            } else {
                run += c;
            }
        }
        if (!run.isEmpty())
            words.insert(run);
    }
    return words;
}

QString bodyTextOf(const QByteArray &xhtml)
{
    QXmlStreamReader reader(xhtml);
    reader.setNamespaceProcessing(false);
    QString text;
    int inBody = 0;
    int hidden = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Characters) {
            if (inBody > 0 && hidden == 0)
                text += reader.text();
            continue;
        }
        if (token != QXmlStreamReader::StartElement && token != QXmlStreamReader::EndElement)
            continue;
        const int step = token == QXmlStreamReader::StartElement ? 1 : -1;
        const QStringView name = reader.name();
        if (name == QLatin1String("body"))
            inBody += step;
        else if (name == QLatin1String("script") || name == QLatin1String("style"))
            hidden += step;
        if (!isInlineElement(name))
            text += QLatin1Char(' ');
    }
    return text;
}

// The words of a PDF's text layer as poppler reads it twice: as laid out, where it puts
// right-to-left lines in their order but joins the two parts of a word hyphenated at a line's
// end, dropping the hyphen; and in the order the page draws its text, which keeps them. A word
// too long for its line (a path, a checksum) is broken where the line ends, and a reader
// rejoins the two parts: so are the last word of each line and the first of the next.
QSet<QString> pdfWords(const QString &pdf)
{
    static const QRegularExpression wordAtEnd(QStringLiteral("[\\p{L}\\p{M}\\p{N}]+$"));
    static const QRegularExpression wordAtStart(QStringLiteral("^[\\p{L}\\p{M}\\p{N}]+"));
    QSet<QString> words;
    for (const QStringList &options : {QStringList(), QStringList {QStringLiteral("-raw")}}) {
        const QString text = qztest::programOutput(
            QStringLiteral("pdftotext"), options + QStringList {pdf, QStringLiteral("-")});
        words.unite(distinctWordsOf(text));
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QString end = wordAtEnd.match(lines.at(i)).captured();
            const QString start = wordAtStart.match(lines.at(i + 1)).captured();
            if (!end.isEmpty() && !start.isEmpty())
                words.unite(distinctWordsOf(end + start));
        }
    }
    return words;
}

QList<QList<PdfWord>> pdfWordBoxes(const QString &pdf)
{
    const QString html = qztest::programOutput(QStringLiteral("pdftotext"),
                                               {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression page(QStringLiteral("<page [^>]*>(.*?)</page>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<QList<PdfWord>> pages;
    for (const QRegularExpressionMatch &p : page.globalMatch(html)) {
        QList<PdfWord> words;
        for (const QRegularExpressionMatch &w : word.globalMatch(p.captured(1))) {
            const QPointF topLeft(w.captured(1).toDouble(), w.captured(2).toDouble());
            const QPointF bottomRight(w.captured(3).toDouble(), w.captured(4).toDouble());
            words.append({w.captured(5), QRectF(topLeft, bottomRight)});
        }
        pages.append(words);
    }
    return pages;
}

const PdfWord *findWord(const QList<PdfWord> &words, const QString &text)
{
    for (const PdfWord &word : words) {
        if (word.text.trimmed() == text)
            return &word;
    }
    return nullptr;
}

QStringList missingWords(const QSet<QString> &expected, const QSet<QString> &printed)
{
    QStringList missing;
    for (const QString &word : expected) {
        if (!printed.contains(word))
            missing.append(word);
    }
    missing.sort();
    return missing;
}

} // namespace epubtest
